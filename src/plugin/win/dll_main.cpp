/*
 * Sets the plug-in up and down from the loader's callback: process attach installs the hooks,
 * services and back ends and then loads the settings, and process detach writes the game database
 * back if it has unsaved changes.
 */
#include <windows.h>

#include "backend/direct3d/direct3d_graphics_factory.h"
#include "backend/opengl/opengl_graphics_factory.h"
#include "backend/win/host_window_win.h"
#include "plugin/plugin_shell.h"
#include "plugin/settings_loading.h"
#include "shell/game_database.h"
#include "shell/host_records.h"
#include "shell/win/platform_win.h"
#include "shell/win/registry_store_win.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    g_displayState.moduleHandle = module;
    try {
        if (reason == DLL_PROCESS_ATTACH) {
            InstallShellHooks();
            InstallWindowsPlatform();
            InstallWindowsHostWindowServices();
            InstallDirect3DBackEnd();
            InstallOpenGLBackEnd();
            InstallWindowsRegistryStore();
            // Comes last because it reads the registry and selects a device kind, which rely on
            // the installs above.
            LoadAllSettings();
        } else if (reason == DLL_PROCESS_DETACH) {
            if (IsGameDatabaseDirty()) SaveGameDatabase();
        }
    } catch (...) {
    }
    // Also reached after an exception, so a failed start-up does not make the loader reject the
    // module.
    return TRUE;
}
