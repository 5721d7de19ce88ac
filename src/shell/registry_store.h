// Access to the registry key that holds the global options. The module installs
// the Windows store when it is attached; without one a process-local store is used.
#pragma once

#include <cstdint>

constexpr const char* kRegistryKeyPath = "Software\\Vessiko\\Vant's Video Plugin\\Stable";

class RegistryStore {
  public:
    virtual ~RegistryStore() = default;

    // Connects to the current user's hive.
    virtual bool Connect() = 0;
    virtual void Disconnect() = 0;
    // One key is open at a time; both open it for reading and writing.
    virtual bool OpenKey(const char* path) = 0;
    virtual bool CreateKey(const char* path) = 0;
    virtual void CloseKey() = 0;
    // False unless the value exists and is a 4-byte REG_DWORD.
    virtual bool QueryDword(const char* name, uint32_t& value) = 0;
    virtual bool SetDword(const char* name, uint32_t value) = 0;
};

RegistryStore& GetRegistryStore();
// Installs `store` (not owned); nullptr restores the process-local store.
void SetRegistryStore(RegistryStore* store);
