// Sorted table of 64-bit keys with fixed-size values, found by binary search,
// inserted by shifting and grown by doubling. One template serves the three
// value kinds: plain records, combine-mode objects copied with CopyFrom, and
// pointers the table does not own.
#pragma once

#include <cstdint>
#include <type_traits>

// A key as the table stores it: low word, then high word.
struct SortedKey {
    uint32_t low;
    uint32_t high;
};

// Plain copy of the whole value (records, pointers).
template <typename Value>
struct PlainValueCopy {
    static void Copy(Value& destination, const Value& source) { destination = source; }
};

// Copy through the value's own CopyFrom (combine-mode objects).
template <typename Value>
struct CopyFromValueCopy {
    static void Copy(Value& destination, const Value& source) { destination.CopyFrom(source); }
};

template <typename Value, typename Copier = PlainValueCopy<Value>>
class SortedKeyTable {
public:
    explicit SortedKeyTable(int32_t capacity = 1000)
    {
        capacity_ = capacity > 0 ? capacity : 1;
        keys_ = new SortedKey[capacity_];
        values_ = new Value[capacity_];
    }

    // Pointer table: the pointed-to objects stay with their owner.
    static SortedKeyTable ConstructForPointers(int32_t capacity)
        requires std::is_pointer_v<Value>
    {
        return SortedKeyTable(capacity);
    }

    // Mux table: every element of the value array is constructed.
    static SortedKeyTable ConstructForMuxes(int32_t capacity) { return SortedKeyTable(capacity); }

    SortedKeyTable(const SortedKeyTable&) = delete;
    SortedKeyTable& operator=(const SortedKeyTable&) = delete;
    SortedKeyTable(SortedKeyTable&& other) noexcept
        : keys_(other.keys_), values_(other.values_), count_(other.count_), capacity_(other.capacity_)
    {
        other.keys_ = nullptr;
        other.values_ = nullptr;
        other.count_ = 0;
        other.capacity_ = 0;
    }
    SortedKeyTable& operator=(SortedKeyTable&&) = delete;

    ~SortedKeyTable() { Release(); }

    void Clear() { count_ = 0; }
    int32_t GetCount() const { return count_; }
    int32_t GetCapacity() const { return capacity_; }

    int32_t FindIndex(uint64_t key) const
    {
        if (count_ <= 0) {
            return -1;
        }
        int32_t lo = 0;
        int32_t hi = count_ - 1;
        for (;;) {
            const int32_t mid = lo + (hi - lo) / 2;
            const uint64_t midKey = KeyAt(mid);
            if (midKey == key) {
                return mid;
            }
            if (lo == hi) {
                return -1;
            }
            if (key > midKey) {
                lo = mid + 1;
            } else {
                hi = mid;
            }
        }
    }

    // Record table.
    void InsertOrReplace(uint64_t key, Value value) { Insert(key, value); }

    // Mux table; the by-value argument ends with the call.
    void InsertMux(uint64_t key, Value mux) { Insert(key, mux); }

    // Pointer table.
    void InsertPointer(uint32_t keyLow, uint32_t keyHigh, Value pointer)
        requires std::is_pointer_v<Value>
    {
        Insert((uint64_t{keyHigh} << 32) | keyLow, pointer);
    }

    // Address of the value at the index clamped to [0, count-1]; null when empty.
    Value* GetValueAt(int32_t index)
    {
        if (count_ <= 0) {
            return nullptr;
        }
        if (index >= count_) {
            index = count_ - 1;
        }
        if (index < 0) {
            index = 0;
        }
        return &values_[index];
    }
    const Value* GetValueAt(int32_t index) const { return const_cast<SortedKeyTable*>(this)->GetValueAt(index); }

    Value* GetPointerAt(int32_t index)
        requires std::is_pointer_v<Value>
    {
        return GetValueAt(index);
    }

    uint64_t GetKeyAt(int32_t index) const
    {
        if (count_ <= 0) {
            return 0;
        }
        if (index >= count_) {
            index = count_ - 1;
        }
        if (index < 0) {
            index = 0;
        }
        return KeyAt(index);
    }

private:
    uint64_t KeyAt(int32_t index) const { return (uint64_t{keys_[index].high} << 32) | keys_[index].low; }

    void Insert(uint64_t key, const Value& value)
    {
        const int32_t found = FindIndex(key);
        if (found >= 0) {
            Copier::Copy(values_[found], value);
            return;
        }
        if (count_ == capacity_) {
            Grow();
        }
        int32_t j = 0;
        while (j < count_ && KeyAt(j) <= key) {
            ++j;
        }
        for (int32_t i = count_; i > j; --i) {
            keys_[i] = keys_[i - 1];
            Copier::Copy(values_[i], values_[i - 1]);
        }
        keys_[j].low = static_cast<uint32_t>(key);
        keys_[j].high = static_cast<uint32_t>(key >> 32);
        Copier::Copy(values_[j], value);
        ++count_;
    }

    void Grow()
    {
        const int32_t newCapacity = capacity_ * 2;
        SortedKey* newKeys = new SortedKey[newCapacity];
        Value* newValues = new Value[newCapacity];
        for (int32_t i = 0; i < count_; ++i) {
            newKeys[i] = keys_[i];
            Copier::Copy(newValues[i], values_[i]);
        }
        Release();
        keys_ = newKeys;
        values_ = newValues;
        capacity_ = newCapacity;
    }

    void Release()
    {
        delete[] keys_;
        delete[] values_;
        keys_ = nullptr;
        values_ = nullptr;
    }

    SortedKey* keys_ = nullptr;
    Value* values_ = nullptr;
    int32_t count_ = 0;
    int32_t capacity_ = 0;
};

// The pointer kind; the owner deletes the objects before the table goes.
template <typename Object>
using PointerKeyTable = SortedKeyTable<Object*>;

// The combine-mode kind: values copied with CopyFrom.
template <typename Mux>
using MuxKeyTable = SortedKeyTable<Mux, CopyFromValueCopy<Mux>>;
