/*
 * Supplies the registry store in use and a fallback that keeps keys and values in nested maps, so
 * options set without an installed store last only until the process ends. OpenKey or CreateKey
 * must succeed before values can be read or set.
 */
#include "shell/registry_store.h"

#include <map>
#include <string>

namespace {

// Keeps the values for the life of the process.
class ProcessRegistryStore : public RegistryStore {
  public:
    bool Connect() override { return true; }
    void Disconnect() override {}
    bool OpenKey(const char* path) override {
        auto it = keys_.find(path);
        // Points into the map; std::map keeps its elements in place, so adding other keys later
        // doesn't invalidate it.
        open_ = it == keys_.end() ? nullptr : &it->second;
        return open_ != nullptr;
    }
    bool CreateKey(const char* path) override {
        // Opens an existing key with its values intact, or adds an empty one.
        open_ = &keys_[path];
        return true;
    }
    void CloseKey() override { open_ = nullptr; }
    bool QueryDword(const char* name, uint32_t& value) override {
        if (open_ == nullptr) return false;
        auto it = open_->find(name);
        if (it == open_->end()) return false;
        value = it->second;
        return true;
    }
    bool SetDword(const char* name, uint32_t value) override {
        if (open_ == nullptr) return false;
        (*open_)[name] = value;
        return true;
    }

  private:
    std::map<std::string, std::map<std::string, uint32_t>> keys_;
    std::map<std::string, uint32_t>* open_ = nullptr;
};

ProcessRegistryStore g_processRegistryStore;
RegistryStore* g_registryStore = &g_processRegistryStore;

} // namespace

RegistryStore& GetRegistryStore() {
    return *g_registryStore;
}

void SetRegistryStore(RegistryStore* store) {
    g_registryStore = store ? store : &g_processRegistryStore;
}
