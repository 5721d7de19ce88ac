#include "plugin/settings_loading.h"

#include <cstdint>

#include "backend/graphics_factory.h"
#include "render/vertex_buffer.h"
#include "shell/game_database.h"
#include "shell/host_records.h"
#include "shell/messages.h"
#include "shell/settings.h"

namespace {
constexpr const char* kDatabaseReadError = "Unable to read ini file from disk";
} // namespace

bool LoadAllSettings() {
    ClearGameDatabase();
    SetGameDatabaseFileName(kGameDatabaseFileName);
    if (LoadGameDatabase()) {
        ReadRegistryOptions();
        return true;
    }
    ReportError("%s", kDatabaseReadError);
    SaveGameDatabase();
    // The options are read all the same: left at zero, the next write of the
    // options would wipe the user's settings.
    ReadRegistryOptions();
    return false;
}

void ReadRegistryOptions() {
    int32_t kind = 0;
    if (!ReadRegistryValues(kind)) return;
    SelectDeviceKind(kind);
    g_vertexTransformRoutine =
        g_runtimeState.sseUsed ? ProcessVertexDataSse : ProcessVertexDataGeneric;
}
