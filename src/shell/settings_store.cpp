#include "shell/settings.h"

bool LoadAllSettings() { return true; }
void ReadRegistryOptions() {}
void WriteRegistryOptions() {}
void ApplyGameSettings() {}
void UpdateFrameBufferFlags() {}
