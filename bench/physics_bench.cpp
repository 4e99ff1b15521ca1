// Physics: a step with 200 boxes falling, colliding and coming to rest on a ground; a step with ten cars
// driving; a raycast among 1,000 colliders.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "platform/math.h"
#include "platform/physics.h"
#include "platform/vehicle.h"
#include "runtime/core/world.h"
#include "runtime/physics/physics_world.h"
#include "runtime/register_engine_types.h"
#include "runtime/store/memory_store.h"

namespace {

using namespace rw;

struct BenchWorld {
    runtime::MemoryStore store;
    std::unique_ptr<runtime::World> world;
    BenchWorld() {
        runtime::register_engine_types();
        runtime::WorldOptions options;
        options.store = &store;
        world = std::make_unique<runtime::World>(std::move(options));
    }
    /// One frame of exactly one physics step.
    void step() { world->frame(0.02f); }

    SceneObject& box(const std::string& name, Vec3 position, Vec3 size, float mass) {
        SceneObject& o = world->create_object(name);
        o.transform().set_position(position);
        o.add_component<BoxCollider>().size = size;
        if (mass > 0.0f) o.add_component<RigidBody>().mass = mass;
        return o;
    }
};

// 200 unit boxes dropped in five layers onto a ground, slightly offset so they tumble into each other.
// Each run of 150 steps covers the fall, the collisions and the settling; the world is rebuilt between.
void BM_StepTwoHundredBoxes(benchmark::State& state) {
    std::unique_ptr<BenchWorld> bench;
    int steps = 0;
    for (auto _ : state) {
        if (steps % 150 == 0) {
            state.PauseTiming();
            bench.reset();
            bench = std::make_unique<BenchWorld>();
            bench->box("Ground", {0.0f, -0.5f, 0.0f}, {100.0f, 1.0f, 100.0f}, 0.0f);
            for (int i = 0; i < 200; ++i) {
                const int layer = i / 40, cell = i % 40, row = cell / 8;
                const Vec3 p{static_cast<float>(cell % 8) * 1.05f + 0.3f * static_cast<float>(layer % 2),
                             0.6f + 1.2f * static_cast<float>(layer), static_cast<float>(row) * 1.05f};
                bench->box("Box" + std::to_string(i), p, Vec3{1.0f}, 1.0f);
            }
            bench->step();  // builds the bodies
            state.ResumeTiming();
        }
        bench->step();
        ++steps;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StepTwoHundredBoxes)->Unit(benchmark::kMicrosecond);

// Ten cars with the default handling driving circles on a ground at full throttle and top speed, far
// enough apart never to meet.
void BM_StepTenCars(benchmark::State& state) {
    BenchWorld bench;
    bench.box("Ground", {0.0f, -0.5f, 0.0f}, {5000.0f, 1.0f, 5000.0f}, 0.0f);
    std::vector<VehicleController*> cars;
    for (int i = 0; i < 10; ++i) {
        SceneObject& car =
            bench.box("Car" + std::to_string(i), {400.0f * static_cast<float>(i) - 1800.0f, 0.6f, 0.0f},
                      {1.8f, 0.6f, 4.0f}, 1000.0f);
        car.get_component<BoxCollider>()->center = {0.0f, 0.6f, 0.0f};
        auto& controller = car.add_component<VehicleController>();
        controller.set_input(1.0f, i % 2 == 0 ? 0.1f : -0.1f, 0.0f);
        cars.push_back(&controller);
    }
    for (int i = 0; i < 100; ++i) bench.step();
    for (auto _ : state) bench.step();
    state.SetItemsProcessed(state.iterations());
    for (const VehicleController* car : cars)
        if (car->wheels_on_ground() != 4) state.SkipWithError("a car left the ground");
}
BENCHMARK(BM_StepTenCars)->Unit(benchmark::kMicrosecond);

// 1,000 static boxes of assorted sizes over a 200 × 200 area; rays from random points in random
// directions, half of them of unlimited length.
void BM_RaycastAmongThousandColliders(benchmark::State& state) {
    BenchWorld bench;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> spread(-100.0f, 100.0f), size(0.5f, 4.0f), unit(-1.0f, 1.0f);
    for (int i = 0; i < 1000; ++i)
        bench.box("Box" + std::to_string(i), {spread(random), spread(random) * 0.1f, spread(random)},
                  {size(random), size(random), size(random)}, 0.0f);
    bench.step();
    struct Ray {
        Vec3 origin, direction;
        float length;
    };
    std::vector<Ray> rays(1024);
    for (std::size_t i = 0; i < rays.size(); ++i)
        rays[i] = {{spread(random), spread(random) * 0.1f, spread(random)},
                   math::normalized({unit(random), unit(random) * 0.2f, unit(random)}),
                   i % 2 == 0 ? physics::k_infinity : 50.0f};
    std::size_t next = 0, hits = 0;
    for (auto _ : state) {
        const Ray& ray = rays[next++ % rays.size()];
        const auto hit = physics::raycast(ray.origin, ray.direction, ray.length);
        hits += hit.has_value() ? 1u : 0u;
        benchmark::DoNotOptimize(hit);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RaycastAmongThousandColliders)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
