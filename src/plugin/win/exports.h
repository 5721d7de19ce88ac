// The host's exported functions (cdecl, undecorated names through the .def file).
#pragma once

#include <windows.h>

#include "shell/host_records.h"

extern "C" {
void __cdecl GetDllInfo(PluginInfo* info);
// The record travels by value on the stack, so its size and packing must match the host's exactly.
BOOL __cdecl InitiateGFX(HostGraphicsInfo info);
void __cdecl RomOpen();
void __cdecl RomClosed();
void __cdecl CloseDLL();
void __cdecl ProcessDList();
// The two estimates come packed in one value as PackCycleCounts builds it; 0 is also the answer
// when the list threw.
DWORD __cdecl ProcessDListCountCycles();
void __cdecl ProcessRDPList();
void __cdecl UpdateScreen();
void __cdecl ViStatusChanged();
void __cdecl ViWidthChanged();
void __cdecl ChangeWindow();
void __cdecl DrawScreen();
void __cdecl MoveScreen(int x, int y);
void __cdecl ShowCFB();
void __cdecl CaptureScreen(char* directory);
void __cdecl SetOnScreenText(char* text);
BOOL __cdecl GetFullScreenStatus();
void __cdecl FBRead(DWORD address);
void __cdecl FBWrite(DWORD address, DWORD size);
// Accepted and ignored, like DrawScreen and MoveScreen: the arguments are not read.
void __cdecl FBWList(void* list, DWORD count);
void __cdecl FBGetFrameBufferInfo(void* records);
void __cdecl DllConfig(HWND parent);
void __cdecl DllAbout(HWND parent);
void __cdecl DllTest(HWND parent);
}
