/*
 * Stores 32-bit settings under the current user's registry hive through two handles, root_ for the
 * connection and key_ for the one key open at a time. Connect has to succeed before OpenKey or
 * CreateKey, and one of those before QueryDword or SetDword; called out of order, they return
 * false. InstallWindowsRegistryStore publishes a single static store.
 */
#include "shell/win/registry_store_win.h"

WindowsRegistryStore::~WindowsRegistryStore() {
    CloseKey();
    Disconnect();
}

bool WindowsRegistryStore::Connect() {
    Disconnect();
    HKEY root = nullptr;
    if (RegConnectRegistryA(nullptr, HKEY_CURRENT_USER, &root) != ERROR_SUCCESS) return false;
    root_ = root;
    return true;
}

void WindowsRegistryStore::Disconnect() {
    CloseKey();
    if (root_) RegCloseKey(root_);
    root_ = nullptr;
}

bool WindowsRegistryStore::OpenKey(const char* path) {
    // The previous key is closed even if the new one cannot be opened, so later reads and writes
    // fail instead of reaching the wrong key.
    CloseKey();
    if (root_ == nullptr) return false;
    HKEY key = nullptr;
    if (RegOpenKeyExA(root_, path, 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS) return false;
    key_ = key;
    return true;
}

bool WindowsRegistryStore::CreateKey(const char* path) {
    CloseKey();
    if (root_ == nullptr) return false;
    HKEY key = nullptr;
    DWORD disposition = 0;
    // Opens the key if it already exists, so existing values survive.
    if (RegCreateKeyExA(root_, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                        nullptr, &key, &disposition) != ERROR_SUCCESS)
        return false;
    key_ = key;
    return true;
}

void WindowsRegistryStore::CloseKey() {
    if (key_) RegCloseKey(key_);
    key_ = nullptr;
}

bool WindowsRegistryStore::QueryDword(const char* name, uint32_t& value) {
    if (key_ == nullptr) return false;
    DWORD type = 0;
    DWORD data = 0;
    DWORD size = sizeof data;
    LONG result =
        RegQueryValueExA(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size);
    // A value of another type or size is refused, and the caller's value is left untouched so a
    // default can stay in place.
    if (result != ERROR_SUCCESS || type != REG_DWORD || size != sizeof data) return false;
    value = data;
    return true;
}

bool WindowsRegistryStore::SetDword(const char* name, uint32_t value) {
    if (key_ == nullptr) return false;
    DWORD data = value;
    return RegSetValueExA(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                          sizeof data) == ERROR_SUCCESS;
}

void InstallWindowsRegistryStore() {
    static WindowsRegistryStore store;
    SetRegistryStore(&store);
}
