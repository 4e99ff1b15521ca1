#pragma once
// The world: owns every live object, runs the frame, and provides the services platform/ declares.
// One world is current at a time; constructing one makes it current.

#include <array>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/engine.h"
#include "platform/input.h"
#include "platform/store.h"
#include "platform/types.h"
#include "runtime/core/content_source.h"
#include "runtime/core/log.h"
#include "runtime/core/scheduler.h"
#include "runtime/core/shader_values.h"

namespace rw::runtime {

class World;

/// A part of the runtime that takes part in the frame (physics, rendering, audio backends). Systems are
/// owned by the world and run in the order they were added.
class FrameSystem {
public:
    virtual ~FrameSystem() = default;
    /// One fixed physics step of `dt` game seconds, after the components' physics-step hooks.
    virtual void physics_step(float dt) { (void)dt; }
    /// The render step: cameras, their hooks and passes. Overlay hooks run after every system's render.
    virtual void render() {}
    /// A scene load is about to discard the active scene's objects (those kept across loads stay). Not
    /// called when the world itself ends.
    virtual void before_unload() {}
};

/// Where a world's audio goes: a window backend plays it, the headless world drops it, tests record it.
class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    virtual void play(const Component& source, const Asset& clip, float volume, bool loop) = 0;
    virtual void stop(const Component& source) = 0;
    /// Once a frame, after the render step: follows what changes without a call (the sources' volumes,
    /// the listener, the cars).
    virtual void frame() {}
    /// A named sound of the resource "Sounds" (rw::audio::play_sound, hold_sound): `position` is null
    /// for an interface sound, `owner` is set for a held one.
    virtual void sound(std::string_view name, const Component* owner, const Vec3* position, float strength) {
        (void)name, (void)owner, (void)position, (void)strength;
    }
};

/// Where analytics events go (an event log, a network service). `send` throws
/// rw::analytics::AnalyticsError when it cannot take the event; analytics::log_event turns any failure
/// into its result, so nothing reaches game code.
class AnalyticsBackend {
public:
    virtual ~AnalyticsBackend() = default;
    virtual void send(const std::string& event) = 0;
};

/// Hands an http(s) link to the system's opener; returns whether that worked.
using LinkOpener = std::function<bool(const std::string& url)>;

struct WorldOptions {
    /// The content folder (build.json, scenes/, templates/, resources/, assets).
    std::filesystem::path content_root;
    /// The save store; the world does not own it.
    Store* store = nullptr;
    std::uint64_t seed = 0;
    /// Largest frame time fed to the game in one frame, in seconds (spikes are capped).
    float max_frame_time = 1.0f / 3.0f;
    /// Null: links are only recorded (headless).
    LinkOpener link_opener;
};

/// One recorded overlay draw command, in the order the overlay hooks drew them: a texture (`texture`
/// set, `text` empty) or a text label (`texture` null). `rect` is in screen pixels, origin top-left. The
/// texture is a content asset and lives as long as the world.
struct OverlayDraw {
    Rect rect;
    const Asset* texture = nullptr;  ///< null for a label
    std::string text;
};

/// One command as a line of text, the form scripts and tests compare: `texture NAME LEFT TOP WIDTH
/// HEIGHT` or `label LEFT TOP WIDTH HEIGHT TEXT`, numbers as the shortest decimals that read back the
/// same (`texture LockOn 928 476 64 64`, `label 1000 540 200 30 Rattler 41m.`).
std::string overlay_line(const OverlayDraw& draw);

class World {
public:
    explicit World(WorldOptions options);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    /// The current world; null when none exists.
    static World* current() { return s_current; }
    /// The current world, or a clear failure when game code runs without one.
    static World& get();

    /// Runs one frame of `unscaled_dt` real seconds, in the documented order.
    void frame(float unscaled_dt);

    // Services.
    Store& store() { return *m_options.store; }
    Log& log() { return m_log; }
    Scheduler& scheduler() { return m_scheduler; }
    /// The content library (runtime/content/content.h): assets, templates, resources.
    Content& content() { return m_content->library(); }
    /// The content as the world sees it: the build list, scenes and resources.
    ContentSource& content_source() { return *m_content; }
    /// The build list's file as messages name it: in the content folder the world was given.
    std::string build_list_file() const { return (m_options.content_root / "build.json").string(); }
    std::mt19937_64& random() { return m_random; }
    void reseed(std::uint64_t seed) { m_random.seed(seed); }
    const WorldOptions& options() const { return m_options; }

    // Time.
    float delta() const { return m_in_fixed_step ? (m_scale > 0.0f ? m_fixed_delta : 0.0f) : m_delta; }
    float unscaled_delta() const { return m_unscaled_delta; }
    float time_scale() const { return m_scale; }
    void set_time_scale(float scale);
    double game_time() const { return m_game_time; }
    double real_time() const { return m_real_time; }
    std::int64_t frame_count() const { return m_frame; }
    int target_frame_rate() const { return m_target_frame_rate; }
    void set_target_frame_rate(int rate) { m_target_frame_rate = rate; }
    float fixed_delta() const { return m_fixed_delta; }
    /// Called whenever the time scale is written (scripts trace it).
    std::function<void(float)> on_time_scale_changed;

    // Input.
    void set_key(Key key, bool held) { m_keys[static_cast<std::size_t>(key)] = held; }
    bool key_held(Key key) const { return m_keys[static_cast<std::size_t>(key)]; }

    // Application.
    void request_quit() { m_quit_requested = true; }
    bool quit_requested() const { return m_quit_requested; }
    bool open_link(std::string_view url);
    const std::vector<std::string>& opened_links() const { return m_opened_links; }

    // Analytics: every event is recorded here (scripts read them) and handed to the backend, if any.
    void set_analytics_backend(AnalyticsBackend* backend) { m_analytics = backend; }
    void send_analytics_event(std::string_view name);
    const std::vector<std::string>& analytics_events() const { return m_analytics_events; }
    std::function<void(const std::string&)> on_analytics_event;

    // Audio.
    void set_audio_device(AudioDevice* device) { m_audio_device = device; }
    AudioDevice* audio_device() const { return m_audio_device; }
    float listener_volume = 1.0f;
    bool listener_paused = false;
    /// rw::audio::bus_volume by bus: music, effects, interface.
    std::array<float, 3> bus_volumes{1.0f, 1.0f, 1.0f};

    // Overlay.
    /// Records a command of the overlay pass that is running; a steady pass reuses the slots (and their
    /// text's storage) of the pass before the last, so it does not allocate.
    void record_overlay_texture(Rect rect, const Asset& texture);
    void record_overlay_label(Rect rect, std::string_view text);
    /// The overlay commands of the last completed overlay pass.
    std::span<const OverlayDraw> overlay_draws() const {
        return {m_last_overlay_draws.data(), m_last_overlay_count};
    }
    int screen_width = 1920;
    int screen_height = 1080;

    // Rendering state shared by every camera: global shader values and the quality level.
    using ShaderValue = runtime::ShaderValue;
    ShaderValues shader_values;
    std::vector<std::string> quality_levels{"Very Low", "Low", "Medium", "High", "Very High", "Ultra"};
    int quality_level = 2;

    // Systems.
    template <class T>
    T& add_system(std::unique_ptr<T> system) {
        T& ref = *system;
        m_system_index[std::type_index(typeid(T))] = system.get();
        m_systems.push_back(std::move(system));
        return ref;
    }
    template <class T>
    T* system() const {
        auto it = m_system_index.find(std::type_index(typeid(T)));
        return it == m_system_index.end() ? nullptr : static_cast<T*>(it->second);
    }

    // Objects.
    SceneObject& create_object(std::string name, SceneObject* parent = nullptr);
    /// A copy of `original` (a template's prototype or a live object), made live at the given pose.
    SceneObject& spawn(const SceneObject& original, const Vec3* position, const Quat* rotation,
                       Transform* parent);
    void destroy_at_end_of_frame(SceneObject& object);
    void destroy_component_at_end_of_frame(Component& component);
    void destroy_now(SceneObject& object);
    void keep_across_loads(SceneObject& object);
    void set_active(SceneObject& object, bool active);
    void set_enabled(Component& component, bool enabled);
    Component& add_component(SceneObject& object, const ClassInfo& type);
    void set_parent(SceneObject& object, SceneObject* parent);
    /// Copies `source` and its descendants into `owner`, not live: names, tags, active flags, local poses
    /// and every component with its designer values. References that point into the tree point to the
    /// copy; references that point outside keep their target. Returns the copy of `source`.
    static SceneObject& copy_tree(const SceneObject& source,
                                  std::vector<std::unique_ptr<SceneObject>>& owner);
    /// Objects being built by a scene load or spawn; they become live when committed.
    std::vector<std::unique_ptr<SceneObject>>& staging() { return m_staging; }

    /// Live root objects: the active scene's, then those kept across loads.
    const std::vector<SceneObject*>& scene_roots() const { return m_scene_roots; }
    const std::vector<SceneObject*>& persistent_roots() const { return m_persistent_roots; }
    /// A live object by path from the roots ("/Canvas/Panel/Label"): scene roots first, then kept ones.
    SceneObject* find_path(std::string_view path) const;
    /// Walks every live object in scene order (pre-order), then the kept ones; stops when `visit` is false.
    void walk(const std::function<bool(SceneObject&)>& visit, bool active_only) const;
    /// Every active object with `tag`, in walk order. The answer is kept per tag and walked again only
    /// once the live tree has changed (objects made live, destroyed, activated, deactivated, re-parented,
    /// kept across loads, or re-tagged); valid until the next change or query.
    const std::vector<SceneObject*>& objects_with_tag(std::string_view tag);
    /// Called by everything that changes which objects a walk visits, or in which order, or their tags.
    void tree_changed() { ++m_tree_serial; }

    // Scenes.
    struct SceneRequest {
        std::string name;
        int build_index = -1;
        std::uint64_t id = 0;
    };
    std::uint64_t request_scene_load(std::string_view name);
    std::uint64_t request_scene_load(int build_index);
    bool scene_load_done(std::uint64_t id) const { return id != 0 && id <= m_completed_load; }
    /// Loads a scene at once (outside a frame); false and an error line when it cannot.
    bool load_scene_now(std::string_view name);
    const std::string& active_scene_name() const { return m_active_scene; }
    /// Counts scene loads: 0 before the first, then one more for each loaded scene.
    std::uint64_t scene_serial() const { return m_scene_serial; }
    int active_build_index() const { return m_active_build_index; }
    /// Called after each applied scene load with the scene's name.
    std::function<void(const std::string&)> on_scene_loaded;
    /// Called when a scene cannot be loaded (not in the build list, or a content file of it is wrong), with
    /// the scene's name ("#N" for a build index that is not listed), right after the error line is logged.
    std::function<void(const std::string&)> on_scene_load_failed;

    /// Designer-value overrides applied to every component of a class before its creation step, in
    /// scenes and templates instantiated from now on (scenario scripts' `patch`).
    struct Patch {
        const ClassInfo* type = nullptr;
        const FieldInfo* field = nullptr;
        Value value;
    };
    void add_patch(Patch patch) { m_patches.push_back(std::move(patch)); }

    // Component dispatch (physics delivers through these): the hooks of one receiving object's components.
    enum class TriggerPhase : std::uint8_t { Enter, Stay, Exit };
    void deliver_contact(SceneObject& receiver, const Contact& contact);
    void deliver_trigger(SceneObject& receiver, Collider& other, TriggerPhase phase);
    /// Runs `body` for a component's hook or operation; an escaping error is logged with the component
    /// and what ran, and the game goes on.
    template <class Body>
    void guarded(const Component* component, std::string_view what, Body&& body) {
        try {
            body();
        } catch (const std::exception& error) {
            report_error(component, what, error.what());
        } catch (...) {
            report_error(component, what, "unknown error");
        }
    }
    void report_error(const Component* component, std::string_view what, std::string_view message);

    /// The engine-state access used by the runtime's own files.
    friend struct detail::EngineAccess;

private:
    friend class Scheduler;
    struct HookLists;

    void run_physics();
    void run_start();
    void run_update();
    void run_render();
    void end_of_frame();
    void apply_scene_load();
    bool switch_scene(int build_index);

    void commit(SceneObject& root, SceneObject* parent, bool persistent);
    /// Moves the staged objects from index `first` on into the pool of live objects.
    void adopt_staged(std::size_t first);
    void set_persistent(SceneObject& root, bool persistent);
    void register_component(Component& component);
    void apply_patches(Component& component);
    void activate(const std::vector<SceneObject*>& roots);
    void deactivate(SceneObject& root);
    void enable(Component& component);
    void disable(Component& component);
    void release_object(SceneObject& object);
    void detach(SceneObject& object);
    void sweep();

    static World* s_current;

    WorldOptions m_options;
    detail::HandleTable m_handles;
    Log m_log;
    Scheduler m_scheduler;
    std::unique_ptr<ContentSource> m_content;
    std::mt19937_64 m_random;

    // Time.
    float m_delta = 0.0f;
    float m_unscaled_delta = 0.0f;
    float m_scale = 1.0f;
    float m_fixed_delta = 0.02f;
    float m_fixed_accumulator = 0.0f;
    bool m_in_fixed_step = false;
    double m_game_time = 0.0;
    double m_real_time = 0.0;
    std::int64_t m_frame = 0;
    int m_target_frame_rate = 60;

    std::array<bool, static_cast<std::size_t>(Key::Count)> m_keys{};
    bool m_quit_requested = false;
    std::vector<std::string> m_opened_links;
    AudioDevice* m_audio_device = nullptr;
    AnalyticsBackend* m_analytics = nullptr;
    std::vector<std::string> m_analytics_events;
    OverlayDraw& next_overlay_slot();
    std::vector<OverlayDraw> m_overlay_draws;
    std::vector<OverlayDraw> m_last_overlay_draws;
    std::size_t m_overlay_count = 0;
    std::size_t m_last_overlay_count = 0;

    std::vector<std::unique_ptr<FrameSystem>> m_systems;
    std::unordered_map<std::type_index, FrameSystem*> m_system_index;

    // Objects.
    std::vector<std::unique_ptr<SceneObject>> m_pool;  // every live object
    std::vector<SceneObject*> m_scene_roots;
    std::vector<SceneObject*> m_persistent_roots;
    std::unique_ptr<HookLists> m_hooks;
    std::vector<Ref<Component>> m_start_queue;
    std::vector<Handle> m_pending_destroy;
    std::vector<Handle> m_pending_component_destroy;
    std::vector<std::unique_ptr<SceneObject>> m_staging;  // being built by a spawn or a scene load
    std::vector<std::unique_ptr<SceneObject>> m_graveyard;
    std::vector<std::unique_ptr<Component>> m_component_graveyard;
    std::uint64_t m_next_order = 1;
    std::vector<Patch> m_patches;
    /// The tag lookups' answers, each from the walk made at tree serial `serial`.
    struct TagQuery {
        std::string tag;
        std::uint64_t serial = 0;
        std::vector<SceneObject*> found;
    };
    std::vector<TagQuery> m_tag_queries;
    std::uint64_t m_tree_serial = 1;

    // Scenes.
    std::string m_active_scene;
    int m_active_build_index = -1;
    std::uint64_t m_scene_serial = 0;
    std::vector<SceneRequest> m_scene_requests;
    std::uint64_t m_next_load_id = 1;
    std::uint64_t m_completed_load = 0;
};

}  // namespace rw::runtime
