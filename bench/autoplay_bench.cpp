// The autoplay bot's whole run on the shipped game, from a fresh save in memory: ten levels, the ramp
// editor and free drive. "speedup" is the simulated time over the wall time, the factor over real time.

#include <benchmark/benchmark.h>

#include <chrono>
#include <sstream>
#include <string>

#include "app/autoplay_command.h"

namespace {

void BM_AutoplayWholeRun(benchmark::State& state) {
    rw::app::AutoplayOptions options;
    options.content = RAMWAVE_CONTENT_DIR;
    double simulated = 0.0;
    double wall = 0.0;
    for (auto _ : state) {
        std::ostringstream out, err;
        const auto started = std::chrono::steady_clock::now();
        const int code = rw::app::run_autoplay(options, out, err);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const std::string text = out.str();
        const auto at = text.find("  time:        ");
        if (code != 0 || at == std::string::npos || text.find("levels won:  10 of 10") == std::string::npos) {
            state.SkipWithError("the bot's run did not win all ten levels");
            return;
        }
        simulated += std::stod(text.substr(at + 15));
    }
    state.counters["simulated_s"] = benchmark::Counter(simulated, benchmark::Counter::kAvgIterations);
    state.counters["speedup"] = wall > 0.0 ? simulated / wall : 0.0;
}
BENCHMARK(BM_AutoplayWholeRun)->Unit(benchmark::kSecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
