// The registry store over advapi32 (HKEY_CURRENT_USER, REG_DWORD values).
#pragma once

#include <windows.h>

#include "shell/registry_store.h"

class WindowsRegistryStore : public RegistryStore {
  public:
    ~WindowsRegistryStore() override;
    bool Connect() override;
    void Disconnect() override;
    bool OpenKey(const char* path) override;
    bool CreateKey(const char* path) override;
    void CloseKey() override;
    bool QueryDword(const char* name, uint32_t& value) override;
    bool SetDword(const char* name, uint32_t value) override;

  private:
    HKEY root_ = nullptr;
    HKEY key_ = nullptr;
};

// Installs the Windows store (called when the module is attached).
void InstallWindowsRegistryStore();
