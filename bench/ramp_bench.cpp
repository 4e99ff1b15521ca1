// The ramp builder: attaching the last piece the editor allows to a ramp of 29 (the shipped editor
// scene and track piece), and the off-ramp test over a full ramp of 30 pieces with the car away from all.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/register_all_types.h"
#include "platform/vehicle.h"
#include "ramp/additional_works.h"
#include "runtime/core/world.h"
#include "tests/support/bench_world.h"

namespace {

using namespace rw;

// Each run attaches the 30th piece, then (untimed) takes it off again so the ramp stays at 29.
void BM_AttachAnOtherWithTwentyNinePlaced(benchmark::State& state) {
    test::BenchWorld bench(app::register_all_types, RAMWAVE_CONTENT_DIR);
    if (!bench.world->load_scene_now("RampEditor")) {
        state.SkipWithError("the RampEditor scene does not load");
        return;
    }
    bench.world->frame(1.0f / 60.0f);
    auto* works = find_first<AdditionalWorks>();
    for (int i = 0; i < 28; ++i) works->AttachAnOther();
    FirstTrack& base = *works->FirstTrack;
    if (base.TracksLenth != 29) {
        state.SkipWithError("the ramp does not hold 29 pieces");
        return;
    }
    const Ref<Transform> last = works->Ramp;
    for (auto _ : state) {
        works->AttachAnOther();
        state.PauseTiming();
        destroy_now(works->Ramp->object());
        works->Ramp = last;
        base.AllTracks.pop_back();
        --base.TracksLenth;
        bench.world->frame(0.0f);  // sweeps the piece taken off
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AttachAnOtherWithTwentyNinePlaced);

// A base with 29 attached pieces 6 units apart, held by a parent as the persistent holder holds it,
// and a car beyond reach of every piece: IsOut walks all 30.
void BM_IsOutOverThirtyPieces(benchmark::State& state) {
    test::BenchWorld bench(app::register_all_types, RAMWAVE_CONTENT_DIR);
    SceneObject& holder = bench.world->create_object("Holder");
    SceneObject& base_object = bench.world->create_object("Base", &holder);
    base_object.transform().set_position({0.0f, 0.0f, 20.0f});
    auto& base = base_object.add_component<FirstTrack>();
    base.AllTracks.emplace_back(base_object);
    for (int i = 1; i < 30; ++i) {
        SceneObject& piece = bench.world->create_object("Piece" + std::to_string(i), &base_object);
        piece.transform().set_local_position({0.0f, static_cast<float>(i), 6.0f * static_cast<float>(i)});
        base.AllTracks.emplace_back(piece);
    }
    SceneObject& car = bench.world->create_object("Car");
    car.transform().set_position({100.0f, 0.0f, 0.0f});
    base.car = car.add_component<VehicleController>();
    for (auto _ : state) benchmark::DoNotOptimize(base.IsOut());
}
BENCHMARK(BM_IsOutOverThirtyPieces);
}  // namespace

BENCHMARK_MAIN();
