// Store speed: a cached read, a durable write beside a write-temp-then-rename file store with the same
// kill -9 guarantee, and opening a save of 1,000 keys. Run from the release preset:
//   cmake --preset release && cmake --build --preset release --target bench_store
//   build/release/bench/bench_store
// Durable writes report p50_us / p99_us counters: the median of single writes, beside the mean that
// includes the periodic WAL checkpoints.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runtime/store/sqlite_store.h"

namespace {

namespace fs = std::filesystem;

// One scratch directory for the whole program, removed at exit.
const fs::path& scratch_dir() {
    struct Dir {
        fs::path path;
        Dir() {
            std::string pattern = (fs::temp_directory_path() / "ramwave-bench-XXXXXX").string();
            if (mkdtemp(pattern.data()) == nullptr) std::abort();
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

void BM_CachedRead(benchmark::State& state) {
    const fs::path path = scratch_dir() / "read.db";
    auto store = open_store(path);
    fill_like_a_game_save(*store);
    for (auto _ : state) benchmark::DoNotOptimize(store->get_int("Currency"));
}
BENCHMARK(BM_CachedRead)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_DurableWrite_Sqlite(benchmark::State& state) {
    const fs::path path = scratch_dir() / "write.db";
    remove_save(path);
    auto store = open_store(path);
    fill_like_a_game_save(*store);
    measure_writes(state, [&](std::int32_t value) { store->set_int("Currency", value); });
}
BENCHMARK(BM_DurableWrite_Sqlite)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

void BM_DurableWrite_RenameFile(benchmark::State& state) {
    RenameFileStore store(scratch_dir() / "write.txt");
    rw::runtime::MemoryStore keys;
    fill_like_a_game_save(keys);
    for (const rw::StoreEntry& entry : keys.entries()) store.set_int(entry.key, entry.int_value);
    measure_writes(state, [&](std::int32_t value) { store.set_int("Currency", value); });
}
BENCHMARK(BM_DurableWrite_RenameFile)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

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
BENCHMARK(BM_OpenSave1000Keys)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
