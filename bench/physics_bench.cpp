// Physics: a step with 200 boxes in a heap, all awake and in contact; a step with ten cars pushing into
// each other; a raycast among 1,000 colliders.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

#include "platform/math.h"
#include "platform/physics.h"
#include "platform/vehicle.h"
#include "runtime/core/world.h"
#include "runtime/physics/physics_world.h"
#include "runtime/register_engine_types.h"
#include "tests/support/bench_world.h"

namespace {

using namespace rw;

/// The engine's types alone, and bodies made in code.
struct PhysicsWorld : test::BenchWorld {
    PhysicsWorld() : BenchWorld(runtime::register_engine_types) {}
    /// One frame of exactly one physics step.
    void step() { world->frame(0.02f); }

    SceneObject& box(const std::string& name, Vec3 position, Vec3 size, float mass) {
        SceneObject& o = object(name, position);
        o.add_component<BoxCollider>().size = size;
        if (mass > 0.0f) o.add_component<RigidBody>().mass = mass;
        return o;
    }
};

// 200 unit boxes dropped in five layers onto a ground, slightly offset so they tumble into a heap. Once
// it has landed (untimed), every step nudges each box with a small sideways force, too small to move it
// against friction, which keeps every body awake: each timed step solves the whole heap in contact, none
// of it asleep.
void BM_StepTwoHundredBoxesInContact(benchmark::State& state) {
    PhysicsWorld bench;
    bench.box("Ground", {0.0f, -0.5f, 0.0f}, {100.0f, 1.0f, 100.0f}, 0.0f);
    std::vector<RigidBody*> boxes;
    for (int i = 0; i < 200; ++i) {
        const int layer = i / 40, cell = i % 40, row = cell / 8;
        const Vec3 p{static_cast<float>(cell % 8) * 1.05f + 0.3f * static_cast<float>(layer % 2),
                     0.6f + 1.2f * static_cast<float>(layer), static_cast<float>(row) * 1.05f};
        boxes.push_back(bench.box("Box" + std::to_string(i), p, Vec3{1.0f}, 1.0f).get_component<RigidBody>());
    }
    for (int i = 0; i < 120; ++i) bench.step();  // fallen and landed
    int step = 0;
    for (auto _ : state) {
        const float push = step++ % 2 == 0 ? 0.5f : -0.5f;
        for (RigidBody* box : boxes) box->add_force({push, 0.0f, 0.0f});
        bench.step();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StepTwoHundredBoxesInContact)->Unit(benchmark::kMicrosecond);

// Ten cars with the default handling on a ring of 15 units around a point, all facing it at full
// throttle: they meet in the middle within the untimed steps and go on pushing into each other, each
// steering back at the point every step (as the enemies' driver steers at the player).
void BM_StepTenCarsColliding(benchmark::State& state) {
    PhysicsWorld bench;
    bench.box("Ground", {0.0f, -0.5f, 0.0f}, {500.0f, 1.0f, 500.0f}, 0.0f);
    std::vector<SceneObject*> cars;
    auto steer_at_centre = [&cars] {
        for (SceneObject* car : cars) {
            const Vec3 local = car->transform().inverse_transform_point(Vec3{0.0f});
            car->get_component<VehicleController>()->set_input(1.0f, local.x > 0.0f ? 1.0f : -1.0f, 0.0f);
        }
    };
    for (int i = 0; i < 10; ++i) {
        const float angle = 0.6283185f * static_cast<float>(i);
        const Vec3 at{15.0f * std::sin(angle), 0.6f, 15.0f * std::cos(angle)};
        SceneObject& car = bench.box("Car" + std::to_string(i), at, {1.8f, 0.6f, 4.0f}, 1000.0f);
        car.transform().look_at({0.0f, 0.6f, 0.0f});
        car.get_component<BoxCollider>()->center = {0.0f, 0.6f, 0.0f};
        car.add_component<VehicleController>().set_input(1.0f, 0.0f, 0.0f);
        cars.push_back(&car);
    }
    for (int i = 0; i < 150; ++i) {
        steer_at_centre();
        bench.step();
    }
    for (auto _ : state) {
        steer_at_centre();
        bench.step();
    }
    state.SetItemsProcessed(state.iterations());
    float farthest = 0.0f;
    for (const SceneObject* car : cars)
        farthest = std::max(farthest, glm::length(car->transform().position()));
    state.counters["farthest_car"] = farthest;
}
BENCHMARK(BM_StepTenCarsColliding)->Unit(benchmark::kMicrosecond);

// 1,000 static boxes of assorted sizes over a 200 × 200 area; rays from random points in random
// directions, half of them of unlimited length.
void BM_RaycastAmongThousandColliders(benchmark::State& state) {
    PhysicsWorld bench;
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
