// The platform functions game code calls, served by the current world.

#include <cxxabi.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

#include "platform/analytics.h"
#include "platform/audio.h"
#include "platform/debug.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/overlay.h"
#include "platform/render.h"
#include "platform/store.h"
#include "platform/system.h"
#include "platform/time.h"
#include "runtime/core/world.h"

namespace rw {

using runtime::LogLevel;
using runtime::World;

// Objects.

SceneObject& spawn(const Template& original) {
    // The three nulls stand for position, rotation and parent, so a pose that was not given stays
    // distinct from one at the origin.
    return World::get().spawn(original.root(), nullptr, nullptr, nullptr);
}

SceneObject& spawn(const Template& original, Vec3 position, Quat rotation) {
    return World::get().spawn(original.root(), &position, &rotation, nullptr);
}

SceneObject& spawn(const Template& original, Vec3 position, Quat rotation, Transform* parent) {
    // A null `parent` makes the same call as the overload without one.
    return World::get().spawn(original.root(), &position, &rotation, parent);
}

SceneObject& spawn(const SceneObject& original, Vec3 position, Quat rotation) {
    return World::get().spawn(original, &position, &rotation, nullptr);
}

SceneObject& create_object(std::string name) {
    return World::get().create_object(std::move(name));
}

void destroy(SceneObject& object, float delay) {
    World& world = World::get();
    // Zero, negative and NaN delays all fail this test and take the end-of-frame path, so only a
    // positive delay reaches the scheduler.
    if (delay > 0.0f)
        world.scheduler().schedule_destroy(object, delay);
    else
        world.destroy_at_end_of_frame(object);
}

void destroy(Component& component) {
    World::get().destroy_component_at_end_of_frame(component);
}
void destroy_now(SceneObject& object) {
    World::get().destroy_now(object);
}
void keep_across_loads(SceneObject& object) {
    World::get().keep_across_loads(object);
}

namespace detail {

// The class test arrives as a plain function pointer, which lets this one walk serve any component
// class. The result is null when no component passes the test.
Component* find_first_component(bool (*is_type)(const Object*)) {
    Component* found = nullptr;
    World::get().walk(
        [&](SceneObject& o) {
            for (const auto& c : o.components())
                if (is_type(c.get())) {
                    found = c.get();
                    // False ends the walk at the first match; without it a later match would
                    // overwrite `found`.
                    return false;
                }
            return true;
        },
        true);
    return found;
}

// Matches are appended and `out` is not cleared first, so a caller reusing a vector must empty it
// or keep the earlier entries.
void find_components(bool (*is_type)(const Object*), std::vector<Component*>& out) {
    World::get().walk(
        [&](SceneObject& o) {
            for (const auto& c : o.components())
                if (is_type(c.get())) out.push_back(c.get());
            return true;
        },
        true);
}

}  // namespace detail

SceneObject* find_with_tag(std::string_view tag) {
    const std::vector<SceneObject*>& found = World::get().objects_with_tag(tag);
    return found.empty() ? nullptr : found.front();
}

std::vector<SceneObject*> find_all_with_tag(std::string_view tag) {
    // The list is returned by value, so the caller may reorder or trim it freely; the objects it
    // points to are not owned by it.
    return World::get().objects_with_tag(tag);
}

void find_all_with_tag(std::string_view tag, std::vector<SceneObject*>& found) {
    const std::vector<SceneObject*>& tagged = World::get().objects_with_tag(tag);
    // Replaces what the caller's vector held, unlike find_components, and reuses its capacity, so
    // repeated searches need not allocate once it is large enough.
    found.assign(tagged.begin(), tagged.end());
}

SceneObject* find_object(std::string_view name) {
    SceneObject* found = nullptr;
    World::get().walk(
        [&](SceneObject& o) {
            // True moves on to the next object. When several objects share the name, the one the
            // walk reaches first is returned.
            if (o.name() != name) return true;
            found = &o;
            return false;
        },
        true);
    return found;
}

namespace scenes {

void load(std::string_view name) {
    World::get().request_scene_load(name);
}
void load(int build_index) {
    World::get().request_scene_load(build_index);
}
AsyncLoad load_async(std::string_view name) {
    // The handle keeps only the id of the request; done() hands that id back to the world to ask
    // about this load. The plain load() functions make the same request and drop the id.
    return AsyncLoad(World::get().request_scene_load(name));
}
AsyncLoad load_async(int build_index) {
    return AsyncLoad(World::get().request_scene_load(build_index));
}
bool AsyncLoad::done() const {
    return World::get().scene_load_done(m_id);
}
std::string active_name() {
    return World::get().active_scene_name();
}
int active_build_index() {
    return World::get().active_build_index();
}
int build_count() {
    return World::get().content_source().scene_count();
}

}  // namespace scenes

namespace resources {
Object* load(std::string_view name) {
    return World::get().content_source().load_resource(name);
}
}  // namespace resources

// Time.

namespace time {
float delta() {
    return World::get().delta();
}
float unscaled_delta() {
    return World::get().unscaled_delta();
}
float scale() {
    return World::get().time_scale();
}
void set_scale(float scale) {
    World::get().set_time_scale(scale);
}
float fixed_delta() {
    return World::get().fixed_delta();
}
// Totals are doubles although the frame steps are floats: at 100,000 seconds neighbouring floats
// lie about 0.008 apart, roughly half a frame at 60 frames per second.
double time() {
    return World::get().game_time();
}
double real_time() {
    return World::get().real_time();
}
std::int64_t frame_count() {
    return World::get().frame_count();
}
int target_frame_rate() {
    return World::get().target_frame_rate();
}
void set_target_frame_rate(int frames_per_second) {
    World::get().set_target_frame_rate(frames_per_second);
}
}  // namespace time

// Random numbers, application, links and log.

namespace random {

float range(float min, float max) {
    // Written as a negation so that a NaN bound also returns `min`, as equal or reversed bounds
    // do.
    if (!(min < max)) return min;
    // 24 random bits over [0, 2^24] inclusive, so both ends can come up.
    const std::uint64_t bits = World::get().random()() % ((1u << 24) + 1);
    // A float holds every integer up to 2^24 exactly, so neither this conversion nor the division
    // by a power of two rounds.
    const float t = static_cast<float>(bits) / static_cast<float>(1u << 24);
    // For range(2, 6), bits of 8388608 give t = 0.5 and a result of 4; bits of 16777216 give t = 1
    // and a result of 6.
    return min + (max - min) * t;
}

// `max` itself is excluded, unlike in the float overload, and an empty or reversed range returns
// `min`.
int range(int min, int max) {
    if (max <= min) return min;
    // Widening comes before the subtraction because the difference can overflow an int: from
    // INT_MIN to INT_MAX the span is 4294967295.
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
    // Rejection keeps the draw uniform.
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    // `limit` is a multiple of the span, so every remainder is equally frequent among the draws
    // below it. With a span of 10 it is 18446744073709551610, and the six values from there up are
    // drawn again.
    std::uint64_t r;
    do r = World::get().random()();
    while (r >= limit);
    // The sum is made in 64 bits because the remainder alone may exceed an int. For range(-3, 4)
    // the span is 7, and a remainder of 5 gives 2.
    return static_cast<int>(min + static_cast<std::int64_t>(r % span));
}

}  // namespace random

void log(std::string_view line) {
    World::get().log().write(LogLevel::Info, line);
}
void log(std::initializer_list<std::string_view> parts) {
    World::get().log().write(LogLevel::Info, parts);
}
void log_warning(std::string_view line) {
    World::get().log().write(LogLevel::Warning, line);
}
void log_error(std::string_view line) {
    World::get().log().write(LogLevel::Error, line);
}

namespace application {
void quit() {
    World::get().request_quit();
}
bool quit_requested() {
    return World::get().quit_requested();
}
bool open_link(std::string_view url) {
    return World::get().open_link(url);
}
}  // namespace application

Store& store() {
    return World::get().store();
}

namespace analytics {
namespace {
// "rw::analytics::AnalyticsError: cannot write ..." (the readable type name, then the message).
std::string describe(const std::exception& error) {
    // typeid on a reference to a polymorphic class names the object's dynamic type, so the text
    // shows the class thrown and not std::exception.
    const char* mangled = typeid(error).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                    std::free);
    // When demangling fails, the mangled name is used, so the message still carries a type.
    return std::string(status == 0 && readable ? readable.get() : mangled) + ": " + error.what();
}
}  // namespace

// Exceptions from sending are turned into text in the result, so a failed event does not unwind
// through the game code that logged it.
SendResult log_event(std::string_view name) {
    try {
        World::get().send_analytics_event(name);
        return {};
    } catch (const std::exception& error) {
        return {describe(error)};
    } catch (...) {
        return {"unknown error"};
    }
}
}  // namespace analytics

// Input.

namespace input {

namespace {
// The position of a name is the value of its Key, since both lookups below cast between index and
// enum. The entries must therefore follow the order of the enum.
constexpr std::string_view k_key_names[] = {
    "A",     "B",     "C",      "D",    "E",         "F",         "G",          "H",           "I",
    "J",     "K",     "L",      "M",    "N",         "O",         "P",          "Q",           "R",
    "S",     "T",     "U",      "V",    "W",         "X",         "Y",          "Z",           "0",
    "1",     "2",     "3",      "4",    "5",         "6",         "7",          "8",           "9",
    "Space", "Enter", "Escape", "Tab",  "Backspace", "LeftShift", "RightShift", "LeftControl", "RightControl",
    "Up",    "Down",  "Left",   "Right"};
// This catches a missing or extra name but not two swapped ones.
static_assert(std::size(k_key_names) == static_cast<std::size_t>(Key::Count));

bool same_name(std::string_view a, std::string_view b) {
    // Sizes are compared first because std::equal gets no end for `b` and would read past a
    // shorter one. The casts matter as std::tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}
}  // namespace

bool key_held(Key key) {
    return World::get().key_held(key);
}

std::optional<Key> key_from_name(std::string_view name) {
    for (std::size_t i = 0; i < std::size(k_key_names); ++i)
        if (same_name(k_key_names[i], name)) return static_cast<Key>(i);
    return std::nullopt;
}

std::string_view key_name(Key key) {
    const auto i = static_cast<std::size_t>(key);
    // A value outside the table, such as Key::Count, gives "?". The views refer to string
    // literals, so they stay valid.
    return i < std::size(k_key_names) ? k_key_names[i] : std::string_view("?");
}

}  // namespace input

// Audio listener.

namespace audio {
float listener_volume() {
    return World::get().listener_volume;
}
void set_listener_volume(float volume) {
    World::get().listener_volume = std::clamp(volume, 0.0f, 1.0f);
}
bool listener_paused() {
    return World::get().listener_paused;
}
void set_listener_paused(bool paused) {
    World::get().listener_paused = paused;
}
float bus_volume(Bus bus) {
    return World::get().bus_volumes.at(static_cast<std::size_t>(bus));
}
void set_bus_volume(Bus bus, float volume) {
    // A NaN would pass through std::clamp unchanged, because its comparisons are all false, and an
    // infinity would become full volume; both are stored as silence instead.
    World::get().bus_volumes.at(static_cast<std::size_t>(bus)) =
        std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
}
void play_sound(std::string_view name, Vec3 position, float strength) {
    // Without an audio device the sound is dropped silently, so callers need not check for one.
    if (runtime::AudioDevice* device = World::get().audio_device())
        device->sound(name, nullptr, &position, strength);
}
void play_sound(std::string_view name) {
    // The null position marks a sound with no place in the world, played at strength 1.
    if (runtime::AudioDevice* device = World::get().audio_device())
        device->sound(name, nullptr, nullptr, 1.0f);
}
void hold_sound(std::string_view name, const Component& owner, Vec3 position, float strength) {
    // Passing the owner's address is what sets a held sound apart from play_sound, which passes
    // null there.
    if (runtime::AudioDevice* device = World::get().audio_device())
        device->sound(name, &owner, &position, strength);
}
}  // namespace audio

// Overlay: recorded; a window backend draws the recorded calls.

namespace overlay {
void draw_texture(Rect rect, const Texture& texture) {
    World::get().record_overlay_texture(rect, texture);
}
void label(Rect rect, std::string_view text) {
    World::get().record_overlay_label(rect, text);
}
int screen_width() {
    return World::get().screen_width;
}
int screen_height() {
    return World::get().screen_height;
}
}  // namespace overlay

// Debug drawing: an editor aid with no effect on the game; the headless world draws nothing.

namespace debug {
// The parameters are unnamed because nothing reads them, but arguments are still evaluated at the
// call.
void draw_line(Vec3, Vec3, Color) {}
void draw_ray(Vec3, Vec3, Color) {}
void draw_box(Vec3, Vec3, Color, bool) {}
void draw_sphere(Vec3, float, Color, bool) {}
}  // namespace debug

}  // namespace rw
