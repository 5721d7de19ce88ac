// The bodies of the host's exports, free of any operating-system call (those go
// through PlatformServices).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "shell/host_records.h"

// Hands the shell what it asks of the plug-in: whether the window is full screen, and
// what the rate timer calls. Done at DllMain and at InitiateGFX.
void InstallShellHooks();

void FillPluginInfo(PluginInfo* info);
void InitiateGraphics(const HostGraphicsInfo& block);
void OpenRom();
void CloseRom();
void CloseModule();
void RunDisplayListLocked();
uint32_t RunDisplayListCountingCycles();
void RunRdpListGuarded();
void ChangeScreenSize(); // ViStatusChanged, ViWidthChanged
void PresentOnScreenUpdate();
void PerformWindowToggle();
void ToggleWindowRequest();
void RequestShowCfb();
void RequestCapture(const char* directory);
void SetOnScreenTextValue(const char* text);
bool IsFullScreen();
void NoteHostFrameBufferRead(uint32_t address);
void NoteHostFrameBufferWrite(uint32_t address, uint32_t size);
void FillFrameBufferInfo(FrameBufferInfo* records);

void BeginRomSession();
void EndRomSession();
void FitHostWindow();
void SampleRatesTimer();

// Packs the cycle estimates as ProcessDListCountCycles returns them.
uint32_t PackCycleCounts(int32_t rspCycles, int32_t rdpCycles);

// Builds the screenshot path "<dir>[\]<name>-<n>.png" for the first n with neither
// a .bmp nor a .png file; false when the path would not fit 259 characters.
bool BuildCapturePath(const std::string& directory, const std::string& romName,
                      const std::function<bool(const std::string&)>& fileExists, std::string& out);

// Replaces every character that cannot stand in a Windows file name by '-'.
void MakeFileNameSafe(char* name);

// The RDRAM size found at RomOpen.
uint32_t MeasureRdramSize();
