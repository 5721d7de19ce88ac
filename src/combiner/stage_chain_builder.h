// Builds texture-stage chains from the current simplified combine mode.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "combiner/combine_stages.h"
#include "combiner/combiner_mux.h"

// Each value is an index into `capabilities`, and the order is the one ReadStageOpCaps writes: its
// `kFrom` table puts the LERP byte at 2, which is CAP_LERP. Renumbering here means reordering that
// table too.
enum StageCapability : int {
    CAP_ADD = 0,
    CAP_SUBTRACT = 1,
    CAP_LERP = 2,
    CAP_ADD_SMOOTH = 3,
    CAP_BLEND_CURRENT_ALPHA = 4,
    CAP_BLEND_DIFFUSE_ALPHA = 5,
    CAP_BLEND_FACTOR_ALPHA = 6,
    CAP_BLEND_TEXTURE_ALPHA = 7,
    CAP_MULTIPLY_ADD = 8,
};

// Per stage and part (0 colour, 1 alpha): the part reads a texel.
extern uint8_t g_stageTexelFlags[kMaxCombineStages][2];
// Cleared when the stages run out.
extern uint8_t g_stagesFit;
// The combiner log, appended when a mode overflows and no prepared combiner fits.
extern const char* g_combinerLogPath;

// Callers ask Find for the current mode first and call Build when it returns a negative index.
// Either way the result is a position in `records`, which the caller must still check against the
// vector's size.
class StageChainBuilder {
  public:
    StageChainBuilder();

    int Find();
    int Build();
    int Append(GeneratedCombiner& record);

    int currentIndex;
    // A pointer to a pointer: when the pointer it refers to is moved to another mux, the builder
    // sees the new one without being set up again.
    CombinerMux** mux;
    uint8_t capabilities[9];
    int32_t maxStages;
    // Keep an index rather than a reference across calls that may add a record, since a growing
    // vector moves its elements.
    std::vector<GeneratedCombiner> records;

  private:
    using Emitter = int (StageChainBuilder::*)(int channel, int i, GeneratedCombiner& record);

    int EmitD(int channel, int i, GeneratedCombiner& r);
    // The extra `op` parameter means this does not match the Emitter type, unlike the emitters
    // whose parameters end at the record.
    int EmitTwoInputStage(int channel, int i, GeneratedCombiner& r, int32_t op);
    int EmitModulate(int channel, int i, GeneratedCombiner& r);
    int EmitSumStage(int channel, int i, GeneratedCombiner& r);
    int EmitASubB(int channel, int i, GeneratedCombiner& r);
    int EmitAModCAddD(int channel, int i, GeneratedCombiner& r);
    int EmitALerpBC(int channel, int i, GeneratedCombiner& r);
    int EmitASubBAddD(int channel, int i, GeneratedCombiner& r);
    int EmitASubBModC(int channel, int i, GeneratedCombiner& r);
    int EmitABCD(int channel, int i, GeneratedCombiner& r);
    int EmitNotChecked(int channel, int i, GeneratedCombiner& r);

    int AdvanceStage(int i) const;
    int EmitPassThroughStage(StageOperationRecord& op, int i) const;
    int SkipToTextureStage(int channel, int i, GeneratedCombiner& r, int texture) const;
    int SkipToTextureStage(int channel, int i, GeneratedCombiner& r) const;
    int GetStageTextureIndex(int channel, int i, const GeneratedCombiner& r) const;
    int TwoTexelPrologue(int channel, int i, GeneratedCombiner& r);
    void FinishStage(int channel, int i, GeneratedCombiner& r, bool evenWhenFixed = false) const;
    // Operations with one or two operands leave the rest at kNoArgument, so a caller names just
    // the arguments it uses.
    void WriteOp(int channel, int i, GeneratedCombiner& r, int32_t op, int32_t a0,
                 int32_t a1 = kNoArgument, int32_t a2 = kNoArgument) const;
    void WriteTexturedOp(int channel, int i, GeneratedCombiner& r, int texture, int32_t op,
                         int32_t a0, int32_t a1 = kNoArgument, int32_t a2 = kNoArgument) const;
    // Appends the current mode to the combiner log, once per mode.
    void WriteCombinerLog();

    std::set<uint64_t> loggedModes_;
};

// Two units, one per combiner cycle, each a product plus or minus a product.
constexpr int32_t kGlAdd = 0x104;
constexpr int32_t kGlSubtract = 0x84E7;

// Colour and alpha have an operation and four inputs each, two for either product, so one half can
// add while the other subtracts.
struct TwoUnitPart {
    int32_t colorOp;
    int32_t alphaOp;
    uint8_t colorInputs[4];
    uint8_t alphaInputs[4];
    int32_t unitConstant;
};

struct TwoUnitCombineRecord {
    uint32_t mux0;
    uint32_t mux1;
    TwoUnitPart units[2];
    int32_t unitCount;
};

// ChooseUnitConstants is the one step a derived builder can replace; finding, building and
// appending are not virtual and stay shared.
class TwoUnitCombineBuilder {
  public:
    virtual void ChooseUnitConstants(TwoUnitCombineRecord& record);
    virtual ~TwoUnitCombineBuilder() = default;

    int FindRecord();
    int BuildRecord();
    int AppendRecord(TwoUnitCombineRecord& record);

    std::vector<TwoUnitCombineRecord> records;
    int currentIndex = 0;
    CombinerMux** mux = nullptr;
};
