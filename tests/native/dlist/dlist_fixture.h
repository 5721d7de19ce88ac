// A fake host with RDRAM and DMEM, a recording renderer and interrupt recording,
// with the interpreter's state reset for each test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "dlist/display_list.h"
#include "dlist/microcode_detect.h"
#include "dlist/rdp_state.h"
#include "dlist/rsp_commands.h"
#include "fake_devices.h"
#include "fake_host.h"
#include "fake_platform.h"
#include "recording_render.h"
#include "render/render.h"
#include "render/vertex_buffer.h"
#include "shell/options.h"
#include "shell/rdram_access.h"

constexpr uint32_t kMiSp = 0x01;
constexpr uint32_t kMiDp = 0x20;

class DlistTest : public ::testing::Test {
  protected:
    void SetUp() override {
        host_ = std::make_unique<FakeHost>(0x400000);
        host_->Install();
        g_hostInfo.checkInterrupts = &DlistTest::RecordInterrupts;
        interrupts().clear();
        g_runtimeState = PluginRuntimeState{};
        g_displayState = DisplayState{};
        g_displayState.n64WidthPixels = 320;
        g_displayState.n64HeightPixels = 240;
        g_pluginOptions = PluginOptions{};
        g_currentGameOptions = CurrentGameOptions{};
        g_effectiveGameOptions = EffectiveGameOptions{};
        g_gameHackId = 0;
        g_frameSkipCounter = 0;
        UseFakeDevices();
        render_ = new RecordingRender;
        g_pRender = render_;
        ResetDisplayListState();
        render_->ops.clear();
        std::memset(g_segmentTable, 0, sizeof(uint32_t) * 16);
        SetMicrocodeCacheRandomSource(nullptr);
    }
    void TearDown() override {
        delete render_;
        g_pRender = nullptr;
        DestroyGraphicsFactory();
        SetGraphicsFactoryCreator(nullptr);
        g_activeCommandMap = g_f3dex1CommandMap;
        host_.reset();
    }

    // Each call of the host's check-interrupts callback, with the MI bits raised.
    static std::vector<uint32_t>& interrupts() {
        static std::vector<uint32_t> log;
        return log;
    }
    static void RecordInterrupts() {
        interrupts().push_back(*g_hostInfo.miInterrupt);
        *g_hostInfo.miInterrupt = 0;
    }

    // One command at `address` (N64 words as the RSP reads them).
    void Put(uint32_t address, uint32_t w0, uint32_t w1) {
        WriteRdramWord(address, w0);
        WriteRdramWord(address + 4, w1);
    }
    // A list of commands from `address` on.
    void PutList(uint32_t address, const std::vector<std::pair<uint32_t, uint32_t>>& commands) {
        for (const auto& c : commands) {
            Put(address, c.first, c.second);
            address += 8;
        }
    }
    void SetTaskWord(uint32_t offset, uint32_t value) {
        std::memcpy(host_->dmem + kTaskRecordDmemOffset + offset, &value, 4);
    }
    const uint8_t* Task() { return host_->dmem + kTaskRecordDmemOffset; }
    // A task naming a microcode at `code` (data at `data`) and a list at `list`.
    void SetTask(uint32_t code, uint32_t data, uint32_t list) {
        SetTaskWord(kTaskMicrocodeAddress, code);
        SetTaskWord(kTaskMicrocodeSize, 0x1000);
        SetTaskWord(kTaskMicrocodeDataAddress, data);
        SetTaskWord(kTaskMicrocodeDataSize, 0x800);
        SetTaskWord(kTaskDisplayListAddress, list);
    }
    // Writes `text` into RDRAM as the RSP reads bytes (address ^ 3).
    void PutText(uint32_t address, const char* text) {
        for (size_t i = 0; text[i]; i++) WriteRdramByte(uint32_t(address + i), uint8_t(text[i]));
    }
    // 2048 bytes of microcode whose CRC is in no table row (2048 zero bytes are).
    void PutCodeBytes(uint32_t code) {
        for (uint32_t i = 0; i < 2048; i++) host_->rdram[code + i] = uint8_t(i * 7 + code + 1);
    }
    // Selects a microcode type directly, as identification would.
    void UseType(int32_t type) {
        g_runtimeState.microcodeSelectedLatch = 0;
        SelectMicrocode(type, 0x1000, 0x2000, 0x800);
    }
    // Runs a command handler on a command written at `address`, as the loop would.
    void RunAt(uint32_t address, uint32_t w0, uint32_t w1) {
        Put(address, w0, w1);
        gDlistStackPointer = 0;
        g_displayListStack[0] = {address + 8, kLevelCountdown};
        g_activeCommandMap[w0 >> 24](RdramWordSpan(address, 2));
    }

    std::unique_ptr<FakeHost> host_;
    FakePlatform platform_;
    RecordingRender* render_ = nullptr;
};
