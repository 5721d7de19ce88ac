/*
 * Checks SortedKeyTable, an array of records ordered by unsigned 64-bit key, through its three
 * kinds: plain records, muxes copied by CopyFrom, and pointers filed under two 32-bit words. Tests
 * insert keys, then read them back by FindIndex, which gives -1 for an absent key, and GetValueAt,
 * which clamps its index. An index can go stale with the next insertion, since a smaller key
 * shifts what lies above it.
 */
#include "texture/sorted_key_table.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Record {
    int id = 0;
    int extra = 0;
};

class MuxLike {
public:
    virtual ~MuxLike() = default;
    // copies is not taken over but counts the assignments made to this object, which lets a test
    // see that the table moved a slot through CopyFrom.
    virtual void CopyFrom(const MuxLike& other)
    {
        value = other.value;
        ++copies;
    }
    int value = 0;
    int copies = 0;
};

using RecordTable = SortedKeyTable<Record>;

std::vector<uint64_t> KeysOf(const RecordTable& table)
{
    std::vector<uint64_t> keys;
    for (int32_t i = 0; i < table.GetCount(); ++i) {
        keys.push_back(table.GetKeyAt(i));
    }
    return keys;
}

struct OrderCase {
    const char* name;
    std::vector<uint64_t> inserted;
    std::vector<uint64_t> expectedOrder;
};

TEST(SortedKeyTable, OrdersUnsignedHighWordFirst)
{
    const OrderCase cases[] = {
        {"high word decides", {0x0000000100000000ull, 0x00000000FFFFFFFFull},
         {0x00000000FFFFFFFFull, 0x0000000100000000ull}},
        {"top bit last", {0x8000000000000000ull, 0x7FFFFFFFFFFFFFFFull, 0x0000000000000001ull},
         {0x0000000000000001ull, 0x7FFFFFFFFFFFFFFFull, 0x8000000000000000ull}},
        {"smaller goes first", {5, 7, 9, 1}, {1, 5, 7, 9}},
        {"larger appended", {5, 7, 9, 0xFFFFFFFFFFFFFFFFull}, {5, 7, 9, 0xFFFFFFFFFFFFFFFFull}},
        {"middle", {10, 30, 20}, {10, 20, 30}},
    };
    for (const auto& c : cases) {
        RecordTable table(1000);
        int id = 0;
        for (uint64_t key : c.inserted) {
            // Ids follow the order of insertion, so the loop below can tell that values moved
            // along with their keys: inserted[i] must hold id i + 1.
            table.InsertOrReplace(key, Record{++id, 0});
        }
        EXPECT_EQ(KeysOf(table), c.expectedOrder) << c.name;
        for (size_t i = 0; i < c.inserted.size(); ++i) {
            const int32_t index = table.FindIndex(c.inserted[i]);
            ASSERT_GE(index, 0) << c.name;
            EXPECT_EQ(table.GetValueAt(index)->id, static_cast<int>(i + 1)) << c.name;
        }
    }
}

TEST(SortedKeyTable, EmptyTableFindsNothing)
{
    RecordTable table(1000);
    EXPECT_EQ(table.GetCount(), 0);
    EXPECT_EQ(table.FindIndex(0), -1);
    EXPECT_EQ(table.FindIndex(0xFFFFFFFFFFFFFFFFull), -1);
    // With no record to clamp to, the answer is null.
    EXPECT_EQ(table.GetValueAt(0), nullptr);
}

TEST(SortedKeyTable, AbsentKeysGiveMinusOne)
{
    RecordTable table(8);
    for (uint64_t key : {10ull, 20ull, 30ull}) {
        table.InsertOrReplace(key, Record{});
    }
    // The last key is 10 in its low word with a non-zero high word; comparing low words alone
    // would wrongly find it.
    for (uint64_t key : {0ull, 15ull, 25ull, 35ull, 0x100000000Aull}) {
        EXPECT_EQ(table.FindIndex(key), -1) << key;
    }
}

TEST(SortedKeyTable, ExistingKeyIsReplacedInPlace)
{
    RecordTable table(1000);
    table.InsertOrReplace(3, Record{1, 0});
    table.InsertOrReplace(1, Record{2, 0});
    table.InsertOrReplace(2, Record{3, 0});
    table.InsertOrReplace(3, Record{9, 42});
    EXPECT_EQ(table.GetCount(), 3);
    EXPECT_EQ(KeysOf(table), (std::vector<uint64_t>{1, 2, 3}));
    EXPECT_EQ(table.GetValueAt(2)->id, 9);
    EXPECT_EQ(table.GetValueAt(2)->extra, 42);
}

TEST(SortedKeyTable, FullTableDoublesAndKeepsOrder)
{
    RecordTable table(1000);
    // Descending keys: every insertion lands at index 0 and shifts the rest.
    for (int i = 1000; i >= 1; --i) {
        // The shift leaves room below the smallest key, 1 << 20, so that key 5 goes to index 0
        // when the table grows.
        table.InsertOrReplace(static_cast<uint64_t>(i) << 20, Record{i, 0});
    }
    ASSERT_EQ(table.GetCount(), 1000);
    // A table that is just full does not grow; the next new key doubles it.
    EXPECT_EQ(table.GetCapacity(), 1000);
    table.InsertOrReplace(5, Record{-1, 0});
    EXPECT_EQ(table.GetCapacity(), 2000);
    ASSERT_EQ(table.GetCount(), 1001);
    EXPECT_EQ(table.GetValueAt(0)->id, -1);
    for (int i = 1; i <= 1000; ++i) {
        EXPECT_EQ(table.GetKeyAt(i), static_cast<uint64_t>(i) << 20);
        EXPECT_EQ(table.GetValueAt(i)->id, i);
    }
}

TEST(SortedKeyTable, ClampedAccess)
{
    RecordTable table(4);
    table.InsertOrReplace(100, Record{1, 0});
    table.InsertOrReplace(200, Record{2, 0});
    table.InsertOrReplace(300, Record{3, 0});
    // One past the end gives the last record, and a negative index the first. A -1 from FindIndex
    // would thus pass as a record, so test it before use.
    EXPECT_EQ(table.GetValueAt(table.GetCount())->id, 3);
    EXPECT_EQ(table.GetValueAt(-5)->id, 1);
    EXPECT_EQ(table.GetValueAt(1)->id, 2);
}

TEST(SortedKeyTable, ClearKeepsCapacity)
{
    RecordTable table(2);
    for (uint64_t key = 0; key < 5; ++key) {
        table.InsertOrReplace(key, Record{});
    }
    // Five keys take capacity 2 to 4 and then to 8.
    EXPECT_EQ(table.GetCapacity(), 8);
    table.Clear();
    EXPECT_EQ(table.GetCount(), 0);
    EXPECT_EQ(table.GetCapacity(), 8);
    EXPECT_EQ(table.FindIndex(1), -1);
}

TEST(SortedKeyTable, MuxKindCopiesThroughCopyFrom)
{
    auto table = MuxKeyTable<MuxLike>::ConstructForMuxes(1000);
    MuxLike mux;
    mux.value = 7;
    table.InsertMux(0x1234, mux);
    mux.value = 8;
    table.InsertMux(0x1000, mux);
    ASSERT_EQ(table.GetCount(), 2);
    EXPECT_EQ(table.GetValueAt(table.FindIndex(0x1234))->value, 7);
    EXPECT_EQ(table.GetValueAt(table.FindIndex(0x1000))->value, 8);
    // Slot 1 got its value by CopyFrom when the smaller key shifted it up.
    EXPECT_GE(table.GetValueAt(1)->copies, 1);
}

TEST(SortedKeyTable, PointerKindSplitsKeyWords)
{
    int a = 1;
    int b = 2;
    auto table = PointerKeyTable<int>::ConstructForPointers(1000);
    // The low word comes first: this key is 0x00000000FFFFFFFF and sorts before 0x0000000100000000
    // of the next call.
    table.InsertPointer(0xFFFFFFFFu, 0x00000000u, &a);
    table.InsertPointer(0x00000000u, 0x00000001u, &b);
    EXPECT_EQ(table.FindIndex(0x0000000100000000ull), 1);
    EXPECT_EQ(*table.GetPointerAt(0), &a);
    EXPECT_EQ(*table.GetPointerAt(1), &b);
    // Same key as the first, so the stored pointer changes and no slot is added.
    table.InsertPointer(0xFFFFFFFFu, 0u, &b);
    EXPECT_EQ(table.GetCount(), 2);
    EXPECT_EQ(*table.GetPointerAt(0), &b);
}

}  // namespace
