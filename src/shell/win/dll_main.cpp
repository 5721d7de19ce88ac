/*
 * Records the module handle, then on attach installs the platform and registry services before
 * loading settings, and on detach saves a changed game database; exceptions are swallowed and TRUE
 * is still returned.
 */
#include <windows.h>

#include "shell/game_database.h"
#include "shell/host_records.h"
#include "shell/settings.h"
#include "shell/win/platform_win.h"
#include "shell/win/registry_store_win.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    g_displayState.moduleHandle = module;
    try {
        if (reason == DLL_PROCESS_ATTACH) {
            InstallWindowsPlatform();
            InstallWindowsRegistryStore();
            LoadAllSettings();
        } else if (reason == DLL_PROCESS_DETACH) {
            if (IsGameDatabaseDirty()) SaveGameDatabase();
        }
    } catch (...) {
    }
    return TRUE;
}
