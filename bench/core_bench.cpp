// Engine core: frame hook dispatch, template spawning, delayed calls, idle objects.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "platform/engine.h"
#include "runtime/content/content.h"
#include "runtime/core/world.h"
#include "runtime/register_engine_types.h"
#include "tests/support/bench_world.h"

namespace {

using namespace rw;

// Both paths into this component raise the same counter: the per-frame hook, and Tick, which is
// reflected so that it can be looked up and invoked by name.
class Ticker final : public Component {
public:
    int ticks = 0;
    void on_update() override { ++ticks; }
    void Tick() { ++ticks; }
    static void reflect(Reflect<Ticker>& r) { r.op("Tick", &Ticker::Tick); }
};

class Linked final : public Component {
public:
    float speed = 1.0f;
    Ref<SceneObject> target;
    Ref<Linked> partner;
    std::vector<std::int32_t> values{1, 2, 3};
    static void reflect(Reflect<Linked>& r) {
        r.field("speed", &Linked::speed).field("target", &Linked::target).field("partner", &Linked::partner);
        r.field("values", &Linked::values);
    }
};

// Overrides no frame hook and reflects no fields, so a frame over many of these shows what an
// object costs merely by existing.
class Idle final : public Component {
public:
    static void reflect(Reflect<Idle>&) {}
};

// The strings are the names that the template JSON gives as "$type", so renaming BenchLinked here
// means changing write_template_content too.
void register_types() {
    runtime::register_engine_types();
    TypeRegistry::instance().component<Ticker>("BenchTicker");
    TypeRegistry::instance().component<Linked>("BenchLinked");
    TypeRegistry::instance().component<Idle>("BenchIdle");
}

void BM_FrameHookDispatch(benchmark::State& state) {
    test::BenchWorld b(register_types);
    const auto count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) b.world->create_object("T").add_component<Ticker>();
    b.world->frame(1.0f / 60.0f);  // start them
    for (auto _ : state) b.world->frame(1.0f / 60.0f);
    // The rate is component updates per second, and inverting it gives seconds per component: a 50
    // us frame over 10,000 components yields 5e-9, or 5 ns.
    state.counters["ns_per_component"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * count,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameHookDispatch)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_EmptyFrameWithIdleObjects(benchmark::State& state) {
    test::BenchWorld b(register_types);
    for (int i = 0; i < state.range(0); ++i) b.world->create_object("Idle").add_component<Idle>();
    b.world->frame(1.0f / 60.0f);
    for (auto _ : state) b.world->frame(1.0f / 60.0f);
}
// The run with 0 objects is the baseline; subtract it from the run with 10,000 to get the cost of
// the idle objects.
BENCHMARK(BM_EmptyFrameWithIdleObjects)->Arg(0)->Arg(10000)->Unit(benchmark::kNanosecond);

// Directories are made before the streams open because ofstream does not create them. Each stream
// is a temporary, closed at the end of its statement, so the files are complete on return. Reruns
// overwrite the same folder.
std::filesystem::path write_template_content() {
    auto root = std::filesystem::temp_directory_path() / "ramwave-bench-core";
    std::filesystem::create_directories(root / "templates");
    std::ofstream(root / "build.json") << R"({"scenes":[{"name":"Main","file":"scenes/Main.json"}]})";
    std::filesystem::create_directories(root / "scenes");
    std::ofstream(root / "scenes/Main.json") << R"({"kind":"scene","objects":[]})";
    // A root and nine children: 10 objects, 20 components, references inside the tree.
    std::string children;
    for (int i = 0; i < 9; ++i) {
        // The raw strings break off around the number, so i = 3 yields ,{"name":"Part3", and so
        // on. Only i = 0 omits the leading comma, which keeps the array valid JSON.
        children +=
            std::string(i ? "," : "") + R"({"name":"Part)" + std::to_string(i) +
            R"(","components":[{"$type":"BenchLinked","target":"/Car","partner":"/Car:BenchLinked"},{"$type":"BenchLinked","speed":3}]})";
    }
    std::ofstream(root / "templates/Car.json")
        << R"({"kind":"template","root":{"name":"Car","components":[{"$type":"BenchLinked","target":"/Car/Part0"},{"$type":"BenchLinked"}],"children":[)"
        << children << "]}}";
    return root;
}

void BM_SpawnTemplate10Objects20Components(benchmark::State& state) {
    test::BenchWorld b(register_types, write_template_content());
    auto& car = dynamic_cast<Template&>(b.world->content().load_asset("templates/Car.json"));
    std::vector<SceneObject*> spawned;
    // Matches the batch size below, so push_back does not reallocate inside the timed span.
    spawned.reserve(1000);
    for (auto _ : state) {
        spawned.push_back(&spawn(car, Vec3{0.0f}, Quat{1, 0, 0, 0}));
        // Clearing up in batches bounds the live objects at 10,000 (1,000 cars of 10) and spreads
        // the cost of pausing the timer over 1,000 spawns.
        if (spawned.size() == 1000) {
            state.PauseTiming();
            for (SceneObject* o : spawned) destroy_now(*o);
            spawned.clear();
            b.world->frame(0.0f);
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_SpawnTemplate10Objects20Components)->Unit(benchmark::kMicrosecond);

void BM_DelayedCallWith100kPending(benchmark::State& state) {
    test::BenchWorld b(register_types);
    auto& ticker = b.world->create_object("T").add_component<Ticker>();
    // Tick must stay reflected without parameters, since the lookup result is dereferenced at
    // once.
    const OperationInfo& op = *ticker.class_info().find_operation("Tick", 0);
    // These times lie about 60 million frames ahead, so the calls stay pending throughout. Floats
    // near 1e6 are 0.0625 apart, so adding whole numbers keeps all the times distinct.
    for (int i = 0; i < 100000; ++i)
        b.world->scheduler().schedule_call(ticker, op, 1.0e6f + static_cast<float>(i));
    constexpr int k_batch = 1000;
    for (auto _ : state) {
        // Schedule a batch due within the next frame, then let the frame fire it.
        for (int i = 0; i < k_batch; ++i) ticker.invoke("Tick", 0.01f * static_cast<float>(i) / k_batch);
        // The longest delay in the batch is 0.01 * 999 / 1000 = 0.00999 s, shorter than this
        // 0.0167 s frame.
        b.world->frame(1.0f / 60.0f);
    }
    // Covers scheduling and firing, plus a thousandth of the frame's other work per call.
    state.counters["ns_per_call"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * k_batch,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    benchmark::DoNotOptimize(ticker.ticks);
}
BENCHMARK(BM_DelayedCallWith100kPending)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
