// The store contract, checked on every backend. The "reopened" backend closes the SQLite file between
// the writes and the reads, so each case also proves what the file keeps.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

#include "runtime/store/memory_store.h"
#include "runtime/store/sqlite_store.h"
#include "tests/runtime/store/store_test_support.h"

namespace rw::runtime {
namespace {

// Runs the same reads and writes against a MemoryStore, an open SQLite save and a SQLite save that
// is closed and opened again before reading. Tests write through writer() and read back through
// reader(); the fixture picks the backend from the test parameter, so the test bodies hold no
// backend cases. With the reopened backend each call of reader() replaces the store, so a
// reference taken earlier must not be used after it.
enum class Backend { memory, sqlite, sqlite_reopened };

class StoreSemantics : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override { store_ = open(); }
    // Every test also demands a silent store. The message after the check is built only on
    // failure, so front() is not called on an empty list.
    void TearDown() override { EXPECT_TRUE(report_.lines.empty()) << report_.lines.front(); }

    Store& writer() { return *store_; }
    // The store to read back from: the same one, or the file opened afresh.
    Store& reader() {
        if (GetParam() == Backend::sqlite_reopened) {
            // The old store is destroyed first so that its connection is closed before the file is
            // opened again; assigning directly would open the second store while the first still
            // held the file.
            store_.reset();
            store_ = open();
        }
        return *store_;
    }

private:
    std::unique_ptr<Store> open() {
        if (GetParam() == Backend::memory) return std::make_unique<MemoryStore>();
        return SqliteStore::open(dir_ / "save.db", report_.reporter());
    }

    // Members are destroyed in reverse order: the store goes before the reporter it was given and
    // before the directory that holds its file.
    testing::TempDir dir_;
    testing::RecordingReporter report_;
    std::unique_ptr<Store> store_;
};

TEST_P(StoreSemantics, UnwrittenKeyReadsTheDefaultItNames) {
    Store& store = reader();
    EXPECT_EQ(store.get_int("Currency"), 0);
    EXPECT_EQ(store.get_int("RecomendedTiltSenstivity", 1), 1);
    EXPECT_EQ(store.get_float("MusicVolume", 1.0f), 1.0f);
    // Reading a key with a default must not create it.
    EXPECT_FALSE(store.has_key("Currency"));
    EXPECT_TRUE(store.entries().empty());
}

TEST_P(StoreSemantics, WriteReplacesTheValueAndLaterReadsSeeIt) {
    writer().set_int("Currency", 150);
    EXPECT_EQ(writer().get_int("Currency"), 150);
    writer().set_int("Currency", 300);
    writer().set_float("MusicVolume", 0.25f);
    Store& store = reader();
    EXPECT_EQ(store.get_int("Currency", -1), 300);
    EXPECT_EQ(store.get_float("MusicVolume", 1.0f), 0.25f);
}

// Reading a key as the other type gives the caller's default; writing the other type replaces the type.
TEST_P(StoreSemantics, ReadOfTheOtherTypeReturnsTheDefault) {
    writer().set_int("SoundsVolume", 1);
    writer().set_float("Currency", 300.0f);
    writer().set_float("Switched", 2.5f);
    // Switched goes from 2.5 to 7 under one key, so the float read below must give its default of
    // -1 and not the old 2.5.
    writer().set_int("Switched", 7);
    Store& store = reader();
    EXPECT_EQ(store.get_float("SoundsVolume", 0.75f), 0.75f);
    EXPECT_EQ(store.get_int("Currency", -1), -1);
    EXPECT_TRUE(store.has_key("SoundsVolume"));
    EXPECT_TRUE(store.has_key("Currency"));
    EXPECT_EQ(store.get_int("Switched"), 7);
    EXPECT_EQ(store.get_float("Switched", -1.0f), -1.0f);
}

TEST_P(StoreSemantics, EraseRemovesOneKeyAndEraseAllRemovesEvery) {
    writer().set_int("A", 1);
    writer().set_int("B", 2);
    writer().set_float("C", 3.0f);
    writer().erase("A");
    writer().erase("Absent");
    EXPECT_FALSE(reader().has_key("A"));
    EXPECT_EQ(reader().get_int("B"), 2);
    reader().erase_all();
    Store& store = reader();
    EXPECT_TRUE(store.entries().empty());
    EXPECT_EQ(store.get_float("C", -1.0f), -1.0f);
    store.set_int("B", 5);  // the store still takes writes after being emptied
    // This call may destroy the store that the reference above names, so the reference is not used
    // again.
    EXPECT_EQ(reader().get_int("B"), 5);
}

TEST_P(StoreSemantics, EntriesAreSortedByKeyWithTypeAndValue) {
    // Written in the reverse of the expected order, so a store that kept insertion order would
    // fail.
    writer().set_int("UnlockedLevels", 4);
    writer().set_float("MusicVolume", 0.5f);
    writer().set_int("Currency", -20);
    const std::vector<StoreEntry> entries = reader().entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].key, "Currency");
    EXPECT_EQ(entries[0].type, StoreType::Int);
    EXPECT_EQ(entries[0].int_value, -20);
    EXPECT_EQ(entries[1].key, "MusicVolume");
    EXPECT_EQ(entries[1].type, StoreType::Float);
    EXPECT_EQ(entries[1].float_value, 0.5f);
    EXPECT_EQ(entries[2].key, "UnlockedLevels");
}

// Keys arrive as string_views that need not end in a NUL, and may hold spaces, UTF-8 or nothing at all.
TEST_P(StoreSemantics, KeysAreTheirExactBytes) {
    const std::string buffer = "CurrencyOwned";
    // The view covers Currency, and the next byte in the buffer is the O of Owned. Code that read
    // on to the NUL would store CurrencyOwned, which has_key(buffer) below rules out.
    writer().set_int(std::string_view(buffer).substr(0, 8), 10);
    writer().set_int("Sports Car Owned", 1);
    writer().set_int("Fahrzeug \xC3\xBC", 2);
    // A default string_view has a null data pointer and must still act as the empty key. SQLite
    // binds a null text pointer as NULL, which is not the same as an empty string.
    writer().set_int(std::string_view{}, 3);
    Store& store = reader();
    EXPECT_EQ(store.get_int("Currency"), 10);
    EXPECT_FALSE(store.has_key(buffer));
    EXPECT_EQ(store.get_int("Sports Car Owned"), 1);
    EXPECT_EQ(store.get_int("Fahrzeug \xC3\xBC"), 2);
    EXPECT_EQ(store.get_int(""), 3);
}

TEST_P(StoreSemantics, IntegersKeepTheFull32BitRange) {
    writer().set_int("Min", std::numeric_limits<std::int32_t>::min());
    writer().set_int("Max", std::numeric_limits<std::int32_t>::max());
    Store& store = reader();
    EXPECT_EQ(store.get_int("Min"), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(store.get_int("Max"), std::numeric_limits<std::int32_t>::max());
}

TEST_P(StoreSemantics, FloatsReadBackBitForBit) {
    // Compared as bits, because NaN equals nothing, itself included, and -0.0 equals 0.0. SQLite
    // turns a NaN stored as a real into NULL, so these values survive only in another form.
    const std::uint32_t patterns[] = {
        std::bit_cast<std::uint32_t>(0.1f),
        std::bit_cast<std::uint32_t>(-0.0f),
        std::bit_cast<std::uint32_t>(std::numeric_limits<float>::denorm_min()),
        std::bit_cast<std::uint32_t>(std::numeric_limits<float>::max()),
        std::bit_cast<std::uint32_t>(-std::numeric_limits<float>::infinity()),
        0x7fc12345u,  // quiet NaN with a payload
        0xffc00001u,  // negative NaN
    };
    for (const std::uint32_t bits : patterns)
        writer().set_float("F" + std::to_string(bits), std::bit_cast<float>(bits));
    Store& store = reader();
    for (const std::uint32_t bits : patterns) {
        // The default 1.0 is not among the patterns, so a lost key cannot pass.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(store.get_float("F" + std::to_string(bits), 1.0f)), bits)
            << std::hex << bits;
    }
}

// A group changes nothing about what reads see; only how the writes reach the file.
TEST_P(StoreSemantics, AtomicGroupWritesAreSeenAtOnceAndKept) {
    writer().set_int("Currency", 1000);
    writer().atomic_group([&] {
        writer().set_int("Currency", writer().get_int("Currency") - 600);
        EXPECT_EQ(writer().get_int("Currency"), 400);
        writer().atomic_group([&] { writer().set_int("SandviperShowcase(Clone)Owned", 1); });
        writer().erase("SessionCurrency");
        writer().set_float("MusicVolume", 0.5f);
    });
    Store& store = reader();
    EXPECT_EQ(store.get_int("Currency"), 400);
    EXPECT_EQ(store.get_int("SandviperShowcase(Clone)Owned"), 1);
    EXPECT_EQ(store.get_float("MusicVolume"), 0.5f);
}

// An exception leaves a group: the writes before it stay, as they do in memory, and the store goes on.
TEST_P(StoreSemantics, AtomicGroupLeftByAnExceptionKeepsItsWrites) {
    // The exception passes through atomic_group to the caller, yet the 150 is kept: a group is not
    // undone. The write after it checks that no half-finished group is left to hold later writes
    // back.
    EXPECT_THROW(writer().atomic_group([&] {
        writer().set_int("Currency", 150);
        throw std::runtime_error("a hook failed");
    }),
                 std::runtime_error);
    writer().set_int("UnlockedLevels", 1);
    Store& store = reader();
    EXPECT_EQ(store.get_int("Currency"), 150);
    EXPECT_EQ(store.get_int("UnlockedLevels"), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, StoreSemantics,
                         ::testing::Values(Backend::memory, Backend::sqlite, Backend::sqlite_reopened),
                         [](const ::testing::TestParamInfo<Backend>& backend) {
                             switch (backend.param) {
                                 case Backend::memory:
                                     return "Memory";
                                 case Backend::sqlite:
                                     return "Sqlite";
                                 case Backend::sqlite_reopened:
                                     return "SqliteReopened";
                             }
                             // Reached only for a value outside the enumerators; without it the
                             // lambda could end without returning a name.
                             return "";
                         });

}  // namespace
}  // namespace rw::runtime
