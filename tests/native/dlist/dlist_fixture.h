// A fake host with RDRAM and DMEM, a recording renderer and interrupt recording,
// with the interpreter's state reset for each test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dlist/display_list.h"
#include "dlist/microcode_detect.h"
#include "dlist/rsp_commands.h"
#include "fake_platform.h"
#include "plugin_fixture.h"
#include "render/vertex_buffer.h"

constexpr uint32_t kMiSp = 0x01;
constexpr uint32_t kMiDp = 0x20;

class DlistTest : public PluginTest {
  protected:
    void SetUp() override {
        PluginTest::SetUp();
        g_hostInfo.checkInterrupts = &DlistTest::RecordInterrupts;
        interrupts().clear();
        g_frameSkipCounter = 0;
        ResetDisplayListState();
        render_->ops.clear();
        std::memset(g_segmentTable, 0, sizeof(uint32_t) * 16);
        SetMicrocodeCacheRandomSource(nullptr);
    }
    void TearDown() override {
        g_activeCommandMap = g_f3dex1CommandMap;
        PluginTest::TearDown();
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

    FakePlatform platform_;
};
