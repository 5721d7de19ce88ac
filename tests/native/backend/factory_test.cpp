/*
 * Checks that the choice of a device kind leads to a factory of the right API family, and that the
 * factory owns what it makes. Counting versions of the context, renderer and emulator raise global
 * counters in their destructors, so a test can tell one deletion from none or two.
 * SelectDeviceKind records the choice, and GetGraphicsFactory then builds a factory on demand
 * through the creator registered for it. The globals outlive each test, so SetUp and TearDown put
 * them back to a known state.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "backend/frame_buffer_emulator.h"
#include "backend/graphics_context.h"
#include "backend/graphics_factory.h"
#include "fake_platform.h"
#include "recording_render.h"
#include "render/render.h"

namespace {

int g_made = 0;
int g_contextsDeleted = 0;
int g_renderersDeleted = 0;
int g_emulatorsDeleted = 0;

class CountingContext : public GraphicsContext {
  public:
    ~CountingContext() override { g_contextsDeleted++; }
    void ClearTargets(uint32_t, uint32_t, float) override {}
    void PresentFrame(int) override {}
    int SwitchScreenMode() override { return 0; }
};

class CountingRender : public RecordingRender {
  public:
    ~CountingRender() override { g_renderersDeleted++; }
};

class CountingEmulator : public FrameBufferEmulator {
  public:
    ~CountingEmulator() override { g_emulatorsDeleted++; }
};

// Uses the base Destroy operations, as the API factories do.
class TestFactory : public GraphicsFactory {
  public:
    explicit TestFactory(int family) : family(family) {}
    GraphicsContext* MakeContext() override {
        // Made only once: a second call returns the same context. The factory member and the
        // global get the same pointer, so destroying the context has to clear both.
        if (context == nullptr) context = g_currentGraphicsContext = new CountingContext;
        // Unlike the context, the emulator is replaced on each call. The old one goes first, or it
        // would leak; on the first call the pointer may be null, which delete accepts.
        delete g_frameBufferEmulator;
        g_frameBufferEmulator = new CountingEmulator;
        return context;
    }
    Render* MakeRenderer() override {
        if (renderer == nullptr) renderer = g_pRender = new CountingRender;
        return renderer;
    }
    DeviceTexture* MakeTexture(uint32_t, uint32_t, int32_t) override { return nullptr; }
    ColorCombiner* MakeCombiner(Render*) override { return nullptr; }
    AlphaBlender* MakeBlender(Render*) override { return nullptr; }
    int family;
};

GraphicsFactory* MakeDirect3D() { g_made++; return new TestFactory(kApiFamilyDirect3D); }
GraphicsFactory* MakeOpenGL() { g_made++; return new TestFactory(kApiFamilyOpenGL); }

class FactoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Must come before the counters are zeroed, because deleting a leftover factory's objects
        // would raise them.
        DestroyGraphicsFactory();
        SetGraphicsFactoryCreator(kApiFamilyDirect3D, &MakeDirect3D);
        SetGraphicsFactoryCreator(kApiFamilyOpenGL, &MakeOpenGL);
        g_made = g_contextsDeleted = g_renderersDeleted = g_emulatorsDeleted = 0;
        SelectDeviceKind(9);
    }
    void TearDown() override {
        DestroyGraphicsFactory();
        SetGraphicsFactoryCreator(nullptr);
        SelectDeviceKind(9);
    }
    // Builds a factory if there is none, which also raises g_made. The cast holds because both
    // registered creators return a TestFactory.
    int Family() { return static_cast<TestFactory*>(GetGraphicsFactory())->family; }
    FakePlatform platform;
};

TEST_F(FactoryTest, DeviceKindSelectsTheApiFamily) {
    struct Case { int kind; int family; };
    // Kinds up to 8 give family 0 and kinds 9 to 15 give family 9. The order crosses the border in
    // both directions.
    const Case cases[] = {{0, 0}, {8, 0}, {9, 9}, {15, 9}, {4, 0}, {12, 9}};
    for (const Case& c : cases) {
        SelectDeviceKind(c.kind);
        EXPECT_EQ(GetDeviceKind(), c.kind);
        EXPECT_EQ(GetApiFamily(), c.family) << c.kind;
        EXPECT_EQ(Family(), c.family) << c.kind;
    }
}

TEST_F(FactoryTest, SameKindKeepsTheFactoryAndItsObjects) {
    GraphicsFactory* f = GetGraphicsFactory();
    f->MakeContext();
    f->MakeRenderer();
    SelectDeviceKind(9);
    EXPECT_EQ(GetGraphicsFactory(), f);
    EXPECT_EQ(g_made, 1);
    EXPECT_NE(g_currentGraphicsContext, nullptr);
    EXPECT_NE(g_pRender, nullptr);
    EXPECT_EQ(g_contextsDeleted + g_renderersDeleted, 0);
}

TEST_F(FactoryTest, AnotherKindDeletesEverythingTheFactoryOwns) {
    GraphicsFactory* f = GetGraphicsFactory();
    f->MakeContext();
    f->MakeRenderer();
    g_renderNestingDepth = 3;
    // Kind 10 is in the same family as 9, yet the factory goes: a change of kind is enough.
    SelectDeviceKind(10);
    EXPECT_FALSE(HasGraphicsFactory());
    EXPECT_EQ(g_contextsDeleted, 1);
    EXPECT_EQ(g_renderersDeleted, 1);
    EXPECT_EQ(g_emulatorsDeleted, 1);
    EXPECT_EQ(g_currentGraphicsContext, nullptr);
    EXPECT_EQ(g_frameBufferEmulator, nullptr);
    EXPECT_EQ(g_pRender, nullptr);
    EXPECT_EQ(g_renderNestingDepth, 0);
    EXPECT_EQ(Family(), 9); // a new one of the new kind
    EXPECT_EQ(g_made, 2);
}

TEST_F(FactoryTest, KindAboveFifteenIsStoredKeepsTheFamilyAndIsServedAsDirect3D) {
    // Leaves family 0 behind, so that the family kept by kind 20 differs from the 9 of SetUp. The
    // factory built afterwards is still the Direct3D one, whose family is 9.
    SelectDeviceKind(0);
    SelectDeviceKind(20);
    EXPECT_EQ(GetDeviceKind(), 20);
    EXPECT_EQ(GetApiFamily(), 0);
    EXPECT_EQ(Family(), kApiFamilyDirect3D);
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_NE(platform.messages[0].find("Error builder type"), std::string::npos);
}

TEST_F(FactoryTest, MissingCreatorReportsAndThrows) {
    SetGraphicsFactoryCreator(kApiFamilyOpenGL, nullptr);
    // Kind 1 falls in family 0, the one whose creator was just removed.
    SelectDeviceKind(1);
    EXPECT_THROW(GetGraphicsFactory(), std::runtime_error);
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_NE(platform.messages[0].find("Creater out of memory"), std::string::npos);
    EXPECT_FALSE(HasGraphicsFactory());
}

TEST_F(FactoryTest, CreateReturnsTheExistingFactoryWhateverTheKind) {
    GraphicsFactory* f = CreateGraphicsFactory(9);
    // Kind 2 belongs to the other family, but an existing factory is returned before the kind
    // matters.
    EXPECT_EQ(CreateGraphicsFactory(2), f);
    EXPECT_EQ(g_made, 1);
}

TEST_F(FactoryTest, DestroyContextDeletesTheContextAndTheEmulatorOnce) {
    GraphicsFactory* f = GetGraphicsFactory();
    f->MakeContext();
    f->DestroyContext();
    EXPECT_EQ(g_contextsDeleted, 1);
    EXPECT_EQ(g_emulatorsDeleted, 1);
    EXPECT_EQ(f->context, nullptr);
    EXPECT_EQ(g_currentGraphicsContext, nullptr);
    EXPECT_EQ(g_frameBufferEmulator, nullptr);
    f->DestroyContext(); // nothing left, nothing deleted twice
    EXPECT_EQ(g_contextsDeleted, 1);
    EXPECT_EQ(g_emulatorsDeleted, 1);

    // An emulator without a context goes as well.
    g_frameBufferEmulator = new CountingEmulator;
    f->DestroyContext();
    EXPECT_EQ(g_contextsDeleted, 1);
    EXPECT_EQ(g_emulatorsDeleted, 2);
    EXPECT_EQ(g_frameBufferEmulator, nullptr);
}

} // namespace
