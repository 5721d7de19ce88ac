// An in-memory registry for native tests; installs itself while it lives.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "shell/registry_store.h"

// Keeps each key as a map of values, with open_ pointing at the key in use; reads and writes fail
// until OpenKey or CreateKey succeeds. Adding other keys does not move a std::map element, so
// open_ stays valid.
class MemoryRegistryStore : public RegistryStore {
  public:
    struct Value {
        uint32_t type; // 4 = REG_DWORD
        uint32_t size;
        uint32_t data;
    };
    using Key = std::map<std::string, Value>;

    MemoryRegistryStore() { SetRegistryStore(this); }
    ~MemoryRegistryStore() override { SetRegistryStore(nullptr); }

    bool Connect() override { return !failConnect; }
    void Disconnect() override { CloseKey(); }
    bool OpenKey(const char* path) override {
        auto it = keys.find(path);
        // A failed open also drops the key that was open before.
        open_ = it == keys.end() ? nullptr : &it->second;
        return open_ != nullptr;
    }
    bool CreateKey(const char* path) override {
        if (failCreate) return false;
        open_ = &keys[path];
        return true;
    }
    void CloseKey() override { open_ = nullptr; }
    bool QueryDword(const char* name, uint32_t& value) override {
        if (open_ == nullptr) return false;
        auto it = open_->find(name);
        // A value of another type or size is treated like a missing one, and the caller's variable
        // is left untouched.
        if (it == open_->end() || it->second.type != 4 || it->second.size != 4) return false;
        value = it->second.data;
        return true;
    }
    bool SetDword(const char* name, uint32_t value) override {
        if (open_ == nullptr) return false;
        (*open_)[name] = {4, 4, value};
        writes.emplace_back(name, value);
        return true;
    }

    // The key of the options, created when missing.
    Key& Options() { return keys[kRegistryKeyPath]; }
    // Bypasses open_ and writes, so a test can seed values without their showing up as writes by
    // the plug-in.
    void SetDwordValue(const std::string& name, uint32_t value) { Options()[name] = {4, 4, value}; }

    std::map<std::string, Key> keys;
    std::vector<std::pair<std::string, uint32_t>> writes;
    bool failConnect = false;
    bool failCreate = false;

  private:
    Key* open_ = nullptr;
};
