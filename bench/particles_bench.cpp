// The particle simulation's frame: moving, ageing and retiring the live particles of a fight's worth of
// emitters (a blast's fireball and sparks, smoke, a trail), reported per live particle.

#include <benchmark/benchmark.h>

#include <vector>

#include "platform/particles.h"
#include "runtime/core/world.h"
#include "runtime/register_engine_types.h"
#include "runtime/render/particles.h"
#include "runtime/store/memory_store.h"

namespace {

using namespace rw;

void BM_ParticleUpdate(benchmark::State& state) {
    runtime::register_engine_types();
    runtime::MemoryStore store;
    runtime::WorldOptions options;
    options.store = &store;
    runtime::World world(options);
    std::vector<ParticleEmitter*> emitters;
    // Emitters that keep about `live` particles alive: each emits live/8 a second for one-second lives.
    const auto live = static_cast<float>(state.range(0));
    for (int i = 0; i < 8; ++i) {
        SceneObject& o = world.create_object("Emitter");
        o.transform().set_position(Vec3(static_cast<float>(i) * 3.0f, 2.0f, 0.0f));
        auto& e = o.add_component<ParticleEmitter>();
        e.rate = live / 8.0f;
        e.lifetime = 1.0f;
        e.speed = 4.0f;
        e.cone = 60.0f;
        e.gravity = i % 2 == 0 ? -9.0f : 0.8f;
        e.drag = 0.5f;
        e.bounce = i % 4 == 0 ? 0.3f : -1.0f;
        e.max_particles = 4096;
        emitters.push_back(&e);
    }
    runtime::ParticleSimulation sim;
    sim.set_budget(runtime::ParticleBudget{8192, 8192, 1.0f});
    double time = 0.0;
    constexpr float k_dt = 1.0f / 60.0f;
    for (int i = 0; i < 120; ++i) sim.update(emitters, time += k_dt, k_dt);  // to the steady state
    std::size_t particles = 0;
    for (auto _ : state) {
        sim.update(emitters, time += k_dt, k_dt);
        particles += sim.particles().size();
        benchmark::DoNotOptimize(sim.particles().data());
    }
    state.counters["live"] = static_cast<double>(sim.particles().size());
    state.counters["per_particle"] = benchmark::Counter(
        static_cast<double>(particles), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ParticleUpdate)->Arg(500)->Arg(2000)->Arg(6000);

}  // namespace

BENCHMARK_MAIN();
