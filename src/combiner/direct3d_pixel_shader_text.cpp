/*
 * Turns a decoded combine mode into ps.1.1 assembly text. Each cycle becomes a subtraction and a
 * saturated multiply-add, once for the colour and once for the alpha, with the registers looked up
 * in one operand table. The first cycle leaves its result in r1, where the second can read it, and
 * the second writes r0, the shader's output. TextWriter gathers the pieces and remembers a
 * failure, so the callers check only once, at the end.
 */
#include "combiner/direct3d_pixel_shader_text.h"

#include <cstdarg>
#include <cstdio>

#include "combiner/combiner_mux.h"

namespace {

struct OperandNames {
    const char* plain;
    const char* replicated;
};

// Indexed by the low five bits of an input code; 18 to 31 never occur and read zero.
const OperandNames kOperands[32] = {
    {"c0", "c0"},     {"c1", "c1"},     {"r1", "r1.a"},   {"t0", "t0.a"},   {"t1", "t1.a"},
    {"c2", "c2.a"},   {"v0", "v0.a"},   {"c3", "c3.a"},   {"r1.a", "r1.a"}, {"t0.a", "t0.a"},
    {"t1.a", "t1.a"}, {"c2.a", "c2.a"}, {"v0.a", "v0.a"}, {"c3.a", "c3.a"}, {"c4", "c4"},
    {"c5", "c5"},     {"c1", "c1"},     {"c0", "c0"},     {"c0", "c0"},     {"c0", "c0"},
    {"c0", "c0"},     {"c0", "c0"},     {"c0", "c0"},     {"c0", "c0"},     {"c0", "c0"},
    {"c0", "c0"},     {"c0", "c0"},     {"c0", "c0"},     {"c0", "c0"},     {"c0", "c0"},
    {"c0", "c0"},     {"c0", "c0"},
};

// Appends formatted pieces; the first piece that does not fit stops it for good.
class TextWriter {
  public:
    // With a size of 0 the buffer is never touched and every later Add is ignored.
    TextWriter(char* out, size_t size) : out_(out), size_(size) {
        if (size_ > 0) out_[0] = '\0';
        ok_ = size_ > 0;
    }
    void Add(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        if (!ok_) return;
        va_list args;
        va_start(args, format);
        const int n = std::vsnprintf(out_ + length_, size_ - length_, format, args);
        va_end(args);
        // vsnprintf returns the length without the terminator, so an equal length is already too
        // long: with 10 bytes left, 9 characters fit and 10 do not.
        if (n < 0 || size_t(n) >= size_ - length_) {
            ok_ = false;
            return;
        }
        length_ += size_t(n);
    }
    bool Finish() {
        if (!ok_ && size_ > 0) out_[0] = '\0';
        return ok_;
    }

  private:
    char* out_;
    size_t size_;
    size_t length_ = 0;
    bool ok_ = false;
};

void WriteCycle(TextWriter& w, const CombinerMux& m, int cycle) {
    const uint8_t* color = m.Channel(cycle * 2);
    const uint8_t* alpha = m.Channel(cycle * 2 + 1);
    const char* r = cycle == 0 ? "r1" : "r0";
    auto c = [](uint8_t code) { return GetPixelShaderColorOperand(code); };
    auto a = [](uint8_t code) { return GetPixelShaderAlphaOperand(code); };
    // The difference is not saturated, so a negative A - B survives until the multiply-add clamps
    // the final sum. With colour codes 3, 0, 6, 0 the first cycle reads "sub r1.rgb, t0, c0" and
    // "mad_sat r1.rgb, r1, v0, c0", which is t0 * v0.
    w.Add("sub %s.rgb,     %s, %s\n", r, c(color[0]), c(color[1]));
    w.Add("mad_sat %s.rgb, %s, %s, %s\n", r, r, c(color[2]), c(color[3]));
    w.Add("sub %s.a,     %s, %s\n", r, a(alpha[0]), a(alpha[1]));
    w.Add("mad_sat %s.a, %s, %s, %s\n", r, r, a(alpha[2]), a(alpha[3]));
}

} // namespace

const char* GetPixelShaderColorOperand(uint8_t code) {
    const OperandNames& n = kOperands[code & MUX_MASK];
    return (code & MUX_ALPHAREPLICATE) ? n.replicated : n.plain;
}

const char* GetPixelShaderAlphaOperand(uint8_t code) {
    return kOperands[code & MUX_MASK].plain;
}

bool BuildPixelShaderText(const CombinerMux& mux, char* out, size_t size) {
    TextWriter w(out, size);
    w.Add("ps.1.1\n");
    w.Add("def c0, 0.0, 0.0, 0.0, 0.0\n");
    w.Add("def c1, 1.0, 1.0, 1.0, 1.0\n");
    // ps.1.1 wants the def lines first and the tex lines before any arithmetic, so this order must
    // stay.
    if (mux.texel0Used) w.Add("tex t0\n");
    if (mux.texel1Used) w.Add("tex t1\n");
    WriteCycle(w, mux, 0);
    WriteCycle(w, mux, 1);
    return w.Finish();
}

void FormatShaderFailureNote(char* out, size_t size, const char* kind, const char* errors,
                             const char* text) {
    if (out == nullptr || size == 0) return;
    std::snprintf(out, size, "%s shader refused: %s\n%s", kind ? kind : "", errors ? errors : "",
                  text ? text : "");
}
