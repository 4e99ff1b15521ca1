// Fuzz target: the save store on arbitrary files. The input is a database file and, optionally, a
// journal (`-wal`) beside it:
//   byte 0      flags: bit 0 writes the journal; bit 1 first makes its checksums and salts valid, so that
//               SQLite replays mutated pages instead of ignoring them; bits 2-5 pick the writes made
//   bytes 1-4   the length of the database, little-endian (cut to what follows)
//   then the database, then the journal.
// Checked beyond running without a crash or an exception other than SaveFileError:
// - inspection (SqliteStore::read) changes and creates nothing;
// - SqliteStore::open agrees with it: the same values, or the same refusal, with the files left as they were;
// - writes that returned are there after reopening, and inspection shows them;
// - open_save never throws, and a save or journal it refuses is moved aside byte for byte, never lost.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/store/open_save.h"
#include "runtime/store/sqlite_store.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using rw::fuzz::require;
using rw::runtime::SaveFileError;
using rw::runtime::SaveProblem;
using rw::runtime::SqliteStore;

struct Input {
    std::uint8_t flags = 0;
    std::string database;
    std::optional<std::string> journal;
};

Input parse(const std::uint8_t* data, std::size_t size) {
    Input input;
    if (size == 0) return input;
    input.flags = data[0];
    std::size_t length = 0;
    std::size_t at = 1;
    for (int i = 0; i < 4 && at < size; ++i, ++at) length |= std::size_t{data[at]} << (8 * i);
    const std::string_view rest(reinterpret_cast<const char*>(data) + at, size - at);
    length = std::min(length, rest.size());
    input.database = rest.substr(0, length);
    if (input.flags & 1) input.journal = rest.substr(length);
    return input;
}

std::uint32_t load_be(const unsigned char* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}
std::uint32_t load_le(const unsigned char* p) {
    return std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
}
void store_be(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

// SQLite's journal checksum over `size` bytes (a multiple of 8), going on from s1, s2.
void add_checksum(const unsigned char* p, std::size_t size, bool big_endian, std::uint32_t& s1,
                  std::uint32_t& s2) {
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        s1 += (big_endian ? load_be(p + i) : load_le(p + i)) + s2;
        s2 += (big_endian ? load_be(p + i + 4) : load_le(p + i + 4)) + s1;
    }
}

// Gives the journal a valid header and every whole frame the header's salts and a valid running
// checksum: its pages, whatever they hold, are then replayed.
void make_journal_valid(std::string& journal) {
    constexpr std::size_t k_header = 32;
    constexpr std::size_t k_frame_header = 24;
    if (journal.size() < k_header) return;
    auto* w = reinterpret_cast<unsigned char*>(journal.data());
    const bool big_endian = (w[3] & 1) != 0;
    store_be(w, 0x377f0682u | (big_endian ? 1u : 0u));
    store_be(w + 4, 3007000);  // the journal format version
    std::uint32_t page = load_be(w + 8);
    if (page < 512 || page > 65536 || (page & (page - 1)) != 0) {
        page = 4096;
        store_be(w + 8, page);
    }
    std::uint32_t s1 = 0;
    std::uint32_t s2 = 0;
    add_checksum(w, 24, big_endian, s1, s2);
    store_be(w + 24, s1);
    store_be(w + 28, s2);
    for (std::size_t at = k_header; at + k_frame_header + page <= journal.size();
         at += k_frame_header + page) {
        unsigned char* frame = w + at;
        std::memcpy(frame + 8, w + 16, 8);  // the salts
        add_checksum(frame, 8, big_endian, s1, s2);
        add_checksum(frame + k_frame_header, page, big_endian, s1, s2);
        store_be(frame + 16, s1);
        store_be(frame + 20, s2);
    }
}

struct Setup {
    rw::test::TempDir dir;
    fs::path save = dir / "save.db";
    fs::path journal = dir / "save.db-wal";
};

Setup& setup() {
    static Setup instance;
    return instance;
}

// The folder holding exactly the input's files.
void place(const Setup& s, const Input& input, bool with_journal = true) {
    rw::fuzz::clear_folder(s.dir.path());
    rw::fuzz::write_file(s.save, input.database);
    if (input.journal && with_journal) rw::fuzz::write_file(s.journal, *input.journal);
}

// A refusal by the store: its kind, checked to be one line that names the save.
SaveProblem refusal(const SaveFileError& error, const fs::path& save) {
    const std::string_view what = error.what();
    require(what.find(save.string()) != std::string_view::npos && what.find('\n') == std::string_view::npos,
            std::string("a refusal is not one line naming the save: ") + error.what());
    return error.problem();
}

// A file in `dir` other than the save's own, whose name holds ".broken-", with exactly `bytes`.
bool moved_aside(const fs::path& dir, const std::string& bytes, bool journal) {
    for (const auto& [name, content] : rw::fuzz::files_in(dir)) {
        if (name.find(".broken-") == std::string::npos || name.ends_with("-wal") != journal) continue;
        if (content == bytes) return true;
    }
    return false;
}

// Entries alike key by key, floats bit for bit (a NaN is kept as it was written).
bool same(const std::vector<rw::StoreEntry>& a, const std::vector<rw::StoreEntry>& b) {
    return std::equal(
        a.begin(), a.end(), b.begin(), b.end(), [](const rw::StoreEntry& x, const rw::StoreEntry& y) {
            return x.key == y.key && x.type == y.type && x.int_value == y.int_value &&
                   std::bit_cast<std::uint32_t>(x.float_value) == std::bit_cast<std::uint32_t>(y.float_value);
        });
}

std::vector<rw::StoreEntry> entries_read(const fs::path& save) {
    const std::optional<rw::runtime::MemoryStore> values = SqliteStore::read(save);
    require(values.has_value(), "inspection found no save where one was written");
    return values->entries();
}

// The writes the flags pick; one is always made.
void write(SqliteStore& store, std::uint8_t flags) {
    store.set_int("Currency", 1234);
    if (flags & 4) store.set_float("MusicVolume", 0.25f);
    if (flags & 8) {
        const std::vector<rw::StoreEntry> before = store.entries();
        store.atomic_group([&] {
            store.set_int("UnlockedLevels", 3);
            if (!before.empty()) store.erase(before.front().key);
        });
    }
    if (flags & 16) store.erase_all();
    if (flags & 32) store.set_int("SandviperShowcase(Clone)Owned", 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Setup& s = setup();
    Input input = parse(data, size);
    if (input.journal && (input.flags & 2)) make_journal_valid(*input.journal);
    const bool journal = input.journal && !input.journal->empty();

    // Inspection: values or a refusal, and the folder exactly as it was.
    place(s, input);
    const auto before = rw::fuzz::files_in(s.dir.path());
    std::optional<std::vector<rw::StoreEntry>> seen;
    std::optional<SaveProblem> refused;
    try {
        seen = entries_read(s.save);
    } catch (const SaveFileError& error) {
        refused = refusal(error, s.save);
    }
    require(rw::fuzz::files_in(s.dir.path()) == before, "inspection changed the save's folder");

    // Opening for the game: the same answer, then writes that stay.
    place(s, input);
    std::vector<std::string> reports;
    const auto reporter = [&](const std::string& line) { reports.push_back(line); };
    std::unique_ptr<SqliteStore> store;
    try {
        store = SqliteStore::open(s.save, reporter);
    } catch (const SaveFileError& error) {
        require(refused == refusal(error, s.save),
                std::string("open refused what inspection read: ") + error.what());
        require(rw::fuzz::read_file(s.save) == input.database, "a refused save was changed");
        if (journal)
            require(rw::fuzz::read_file(s.journal) == *input.journal, "a refused journal was changed");
    }
    if (store) {
        require(!refused, "open accepted what inspection refused");
        require(same(store->entries(), *seen), "open and inspection read different values");
        write(*store, input.flags);
        require(store->persisting() && reports.empty(), "a save that opened cleanly could not be written: " +
                                                            (reports.empty() ? "" : reports.front()));
        const std::vector<rw::StoreEntry> written = store->entries();
        store.reset();
        store = SqliteStore::open(s.save, reporter);
        require(reports.empty() && same(store->entries(), written),
                "writes that returned were not kept" + (reports.empty() ? "" : ": " + reports.front()));
        store.reset();
        require(same(entries_read(s.save), written), "inspection does not show the writes kept");
    }

    // The game's policy: never throws; a refused save or journal is moved aside whole.
    place(s, input);
    reports.clear();
    const std::unique_ptr<rw::Store> game = rw::runtime::open_save(s.save, reporter);
    require(game != nullptr, "open_save returned no store");
    if (!refused) {
        require(reports.empty() && same(game->entries(), *seen), "open_save read a good save differently");
        return 0;
    }
    require(reports.size() == 1, "open_save did not report a refused save in exactly one line");
    switch (*refused) {
        case SaveProblem::NotASave:
            require(moved_aside(s.dir.path(), input.database, false),
                    "a refused save was not moved aside whole");
            if (journal)
                require(moved_aside(s.dir.path(), *input.journal, true), "its journal was not moved aside");
            break;
        case SaveProblem::ForeignJournal:
            require(moved_aside(s.dir.path(), *input.journal, true),
                    "a foreign journal was not moved aside whole");
            break;
        default:
            break;
    }
    return 0;
}
