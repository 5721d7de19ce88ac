// Host-call frames (the host's frame-buffer calls between frames) and the RDRAM images
// the stand-in writes after frames.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "capture/capture_file.h"
#include "replay-host/host_machine.h"

// The plug-in's frame-buffer exports.
struct FrameBufferExports {
    void(__cdecl* read)(uint32_t address);
    void(__cdecl* write)(uint32_t address, uint32_t size);
    void(__cdecl* getInfo)(void* records);
};

const char* HostCallName(uint32_t call);
// Makes the frame's call; FBGetFrameBufferInfo prints one "fbinfo:" line per record.
void MakeHostCall(const FrameBufferExports& plugin, const CaptureFrame& frame);
// The game's internal name as the plug-in reads it, made safe for a file name.
std::string RomName(const uint8_t header[kCaptureRomHeaderSize]);
// RDRAM as <dir><ROM name>-<index>.rdram in the console's byte order; nothing when `dir`
// is empty.
void DumpRdram(const std::string& dir, const std::string& romName, size_t index,
               const HostMachine& machine);
// The first frame that holds memory; the game starts on it.
const CaptureFrame& FirstMemoryFrame(const CaptureFile& capture);
