/*
 * Adapts the host's C calls to the plug-in's own functions. Each export forwards to one function
 * or does nothing, and holds no state; most wrap the call in GUARDED, which swallows whatever is
 * thrown. The host therefore learns of no failure through these calls, except where an export's
 * return value says so.
 */
#include "plugin/win/exports.h"

#include "config/config_sheet.h"
#include "plugin/plugin_shell.h"
#include "shell/messages.h"

// Nothing thrown may cross into the host: every export stops exceptions here.
#define GUARDED(body)                                                                              \
    try {                                                                                          \
        body;                                                                                      \
    } catch (...) {                                                                                \
    }

extern "C" {

void __cdecl GetDllInfo(PluginInfo* info) { FillPluginInfo(info); }

// Returns TRUE even when InitiateGraphics threw, so the result tells the host nothing about
// success.
BOOL __cdecl InitiateGFX(HostGraphicsInfo info) {
    GUARDED(InitiateGraphics(info));
    return TRUE;
}

void __cdecl RomOpen() { GUARDED(OpenRom()); }
void __cdecl RomClosed() { GUARDED(CloseRom()); }
void __cdecl CloseDLL() { GUARDED(CloseModule()); }
void __cdecl ProcessDList() { GUARDED(RunDisplayListLocked()); }

// Written out instead of using GUARDED because the try block itself has to return the packed
// count.
DWORD __cdecl ProcessDListCountCycles() {
    try {
        return RunDisplayListCountingCycles();
    } catch (...) {
        // A list that threw counts as zero cycles.
        return 0;
    }
}

void __cdecl ProcessRDPList() { GUARDED(RunRdpListGuarded()); }
void __cdecl UpdateScreen() { GUARDED(PresentOnScreenUpdate()); }
// Both Vi notifications end in the same call, so either one may arrive first or alone.
void __cdecl ViStatusChanged() { GUARDED(ChangeScreenSize()); }
void __cdecl ViWidthChanged() { GUARDED(ChangeScreenSize()); }
void __cdecl ChangeWindow() { ToggleWindowRequest(); }
// An empty body keeps the exported name present for a host that calls it.
void __cdecl DrawScreen() {}
void __cdecl MoveScreen(int, int) {}
void __cdecl ShowCFB() { RequestShowCfb(); }
void __cdecl CaptureScreen(char* directory) { GUARDED(RequestCapture(directory)); }
void __cdecl SetOnScreenText(char* text) { SetOnScreenTextValue(text); }
BOOL __cdecl GetFullScreenStatus() { return IsFullScreen() ? TRUE : FALSE; }
void __cdecl FBRead(DWORD address) { GUARDED(NoteHostFrameBufferRead(address)); }
void __cdecl FBWrite(DWORD address, DWORD size) { GUARDED(NoteHostFrameBufferWrite(address, size)); }
void __cdecl FBWList(void*, DWORD) {}
// The host passes an untyped pointer; the cast relies on it pointing to records laid out as
// FrameBufferInfo.
void __cdecl FBGetFrameBufferInfo(void* records) {
    GUARDED(FillFrameBufferInfo(static_cast<FrameBufferInfo*>(records)));
}
void __cdecl DllConfig(HWND parent) { GUARDED(ShowConfigSheet(parent)); }
void __cdecl DllAbout(HWND) { GUARDED(ShowAboutBox()); }
void __cdecl DllTest(HWND) { GUARDED(ShowTestBox()); }

} // extern "C"
