// Store speed: a cached read over many keys in random order, a durable write beside a write-temp-then-
// rename file store with the same kill -9 guarantee (both in one folder, so on one file system), and
// opening a save of 1,000 keys. Run from the release preset:
//   cmake --preset release && cmake --build --preset release --target bench_store
//   build/release/bench/bench_store [--store-dir=DIR] [--benchmark_repetitions=N]
// Five repetitions (aggregates only) unless the command line asks for another count. The files go in a
// fresh folder under DIR (default: the system temp folder); the output names its file system.
// Durable writes report p50_us / p99_us counters: the median of single writes, beside the mean that
// includes the periodic WAL checkpoints. At the end the program prints the SQLite store's write time over
// the rename store's.
//
// What "durable" means here: both survive the process being killed (kill -9) at any moment once a write
// has returned; neither waits for the disk. The SQLite store commits in WAL mode with synchronous=NORMAL:
// no fsync per write, one at each checkpoint. The rename store calls no fsync; on ext4 (auto_da_alloc),
// renaming over the old file makes the kernel start writing the new one's data out, which is most of its
// cost.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/store/sqlite_store.h"

namespace {

namespace fs = std::filesystem;

fs::path g_parent;  // --store-dir, else the system temp folder

// One scratch directory for the whole program, removed at exit.
const fs::path& scratch_dir() {
    struct Dir {
        fs::path path;
        Dir() {
            std::string pattern =
                ((g_parent.empty() ? fs::temp_directory_path() : g_parent) / "ramwave-bench-XXXXXX").string();
            if (mkdtemp(pattern.data()) == nullptr) {
                std::fprintf(stderr, "bench_store: cannot make a folder like %s\n", pattern.c_str());
                std::exit(2);
            }
            path = pattern;
        }
        ~Dir() {
            std::error_code error;
            fs::remove_all(path, error);
        }
    };
    static const Dir dir;
    return dir.path;
}

/// The file system type of `path`, as the kernel names the common ones.
std::string file_system_of(const fs::path& path) {
    struct statfs info {};
    if (statfs(path.c_str(), &info) != 0) return "unknown";
    switch (static_cast<unsigned long>(info.f_type)) {
        case 0xEF53:
            return "ext2/3/4";
        case 0x01021994:
            return "tmpfs (memory: no disk is involved)";
        case 0x9123683E:
            return "btrfs";
        case 0x58465342:
            return "xfs";
        case 0x794C7630:
            return "overlayfs";
        default:
            return "type 0x" + [](unsigned long v) {
                char b[32];
                std::snprintf(b, sizeof b, "%lx", v);
                return std::string(b);
            }(static_cast<unsigned long>(info.f_type));
    }
}

void remove_save(const fs::path& path) {
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path.string() + suffix);
}

// About what a player's save holds: the game's own keys and one ownership flag per car.
void fill_like_a_game_save(rw::Store& store) {
    for (const char* key : {"SelectedLevelIndex", "SelectedPlayerCarIndex", "Currency", "UnlockedLevels",
                            "Seleced_Vehicle_cars", "SelectedTrackIndex", "SelectedModeIndex",
                            "SessionCurrency", "CalledByNext", "RecomendedTiltSenstivity", "ConsentValue"}) {
        store.set_int(key, 1);
    }
    for (const char* key : {"SoundsVolume", "MusicVolume", "SteerSenstivity"}) store.set_float(key, 1.0f);
    for (int car = 0; car < 12; ++car) store.set_int("Car" + std::to_string(car) + "Owned", car % 2);
}

std::unique_ptr<rw::runtime::SqliteStore> open_store(const fs::path& path) {
    return rw::runtime::SqliteStore::open(path, [](const std::string& line) {
        std::fprintf(stderr, "%s\n", line.c_str());
        std::abort();
    });
}

// The comparison: a store that rewrites its whole file on every write, into a temporary file renamed over
// the old one. A returned write is in the OS's hands, so it survives kill -9 as the SQLite store does.
class RenameFileStore {
public:
    explicit RenameFileStore(fs::path path) : path_(std::move(path)), temporary_(path_.string() + ".tmp") {}

    void set_int(const std::string& key, std::int32_t value) {
        values_[key] = value;
        std::string text;
        for (const auto& [name, stored] : values_) text += name + ' ' + std::to_string(stored) + '\n';
        const int fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            std::abort();
        ::close(fd);
        if (::rename(temporary_.c_str(), path_.c_str()) != 0) std::abort();
    }

private:
    fs::path path_;
    fs::path temporary_;
    std::map<std::string, std::int32_t> values_;
};

// Times each write on its own so the median of single writes can be reported.
template <typename Write>
void measure_writes(benchmark::State& state, Write&& write) {
    std::vector<double> micros;
    micros.reserve(1 << 16);
    std::int32_t value = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        write(++value);
        const auto end = std::chrono::steady_clock::now();
        if (micros.size() < micros.capacity())
            micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    std::sort(micros.begin(), micros.end());
    if (!micros.empty()) {
        state.counters["p50_us"] = micros[micros.size() / 2];
        state.counters["p99_us"] = micros[micros.size() * 99 / 100];
    }
}

// Reads cycle through 1,000 keys in a shuffled order, so each read finds a different key in the cache.
void BM_CachedRead(benchmark::State& state) {
    const fs::path path = scratch_dir() / "read.db";
    remove_save(path);
    auto store = open_store(path);
    std::vector<std::string> keys;
    for (int i = 0; i < 1000; ++i) {
        keys.push_back("Vehicle" + std::to_string(i) + "Owned");
        store->set_int(keys.back(), i);
    }
    std::shuffle(keys.begin(), keys.end(), std::mt19937(11));
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(store->get_int(keys[next]));
        next = next + 1 == keys.size() ? 0 : next + 1;
    }
}
BENCHMARK(BM_CachedRead);

void BM_DurableWrite_Sqlite(benchmark::State& state) {
    const fs::path path = scratch_dir() / "write.db";
    remove_save(path);
    auto store = open_store(path);
    fill_like_a_game_save(*store);
    measure_writes(state, [&](std::int32_t value) { store->set_int("Currency", value); });
}
BENCHMARK(BM_DurableWrite_Sqlite)->Unit(benchmark::kMicrosecond);

void BM_DurableWrite_RenameFile(benchmark::State& state) {
    RenameFileStore store(scratch_dir() / "write.txt");
    rw::runtime::MemoryStore keys;
    fill_like_a_game_save(keys);
    for (const rw::StoreEntry& entry : keys.entries()) store.set_int(entry.key, entry.int_value);
    measure_writes(state, [&](std::int32_t value) { store.set_int("Currency", value); });
}
BENCHMARK(BM_DurableWrite_RenameFile)->Unit(benchmark::kMicrosecond);

void BM_OpenSave1000Keys(benchmark::State& state) {
    const fs::path path = scratch_dir() / "open.db";
    remove_save(path);
    {
        auto store = open_store(path);
        for (int i = 0; i < 1000; ++i) {
            if (i % 4 == 0) {
                store->set_float("Setting" + std::to_string(i), static_cast<float>(i) / 7.0f);
            } else {
                store->set_int("Vehicle" + std::to_string(i) + "Owned", i);
            }
        }
    }
    for (auto _ : state) {
        auto store = open_store(path);
        benchmark::DoNotOptimize(store.get());
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenSave1000Keys)->Unit(benchmark::kMillisecond);

/// Shows the runs as usual and keeps the median times of the two durable writes for the closing ratio.
class RatioReporter final : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) != 0 ? OO_ColorTabular : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (!median && !single) continue;
            const std::string name = run.run_name.function_name;
            if (name == "BM_DurableWrite_Sqlite") m_sqlite = run.GetAdjustedRealTime();
            if (name == "BM_DurableWrite_RenameFile") m_rename = run.GetAdjustedRealTime();
        }
    }
    void print_ratio() const {
        if (m_sqlite <= 0.0 || m_rename <= 0.0) return;
        std::printf("\ndurable write, SQLite store / rename store: %.3f (%.1f us / %.1f us, medians)\n",
                    m_sqlite / m_rename, m_sqlite, m_rename);
    }

private:
    double m_sqlite = 0.0;
    double m_rename = 0.0;
};

}  // namespace

int main(int argc, char** argv) {
    // Our own option first, then five repetitions unless the command line sets a count.
    std::vector<char*> args;
    bool repetitions = false;
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with("--store-dir=")) {
            g_parent = std::string(arg.substr(12));
            continue;
        }
        if (arg.starts_with("--benchmark_repetitions")) repetitions = true;
        args.push_back(argv[i]);
    }
    static char default_repetitions[] = "--benchmark_repetitions=5";
    static char aggregates_only[] = "--benchmark_report_aggregates_only=true";
    if (!repetitions) {
        args.push_back(default_repetitions);
        args.push_back(aggregates_only);
    }
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    std::printf("store files in %s: %s\n", scratch_dir().c_str(), file_system_of(scratch_dir()).c_str());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratio();
    benchmark::Shutdown();
    return 0;
}
