#pragma once
// One script running in one world: references, expressions and commands.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/frame_driver.h"
#include "runtime/core/world.h"
#include "runtime/script/ast.h"
#include "runtime/script/runner.h"

namespace rw::runtime::script {

/// What a reference names: a value, a place in memory (a field, a list element, a class-wide field), a
/// property of an instance, or a class (`static:Type` before its member).
struct Target {
    enum class Kind { Value, Data, Property, Class };
    Kind kind = Kind::Value;
    Value value;
    void* data = nullptr;
    const TypeDesc* type = nullptr;
    const PropertyInfo* property = nullptr;
    void* self = nullptr;
    const Component* owner = nullptr;  ///< the component whose field or property this is, if any
    const FieldInfo* field = nullptr;  ///< the designer field this is (or an item of), for its range
    const ClassInfo* type_class = nullptr;
    std::string text;  ///< the reference as written up to here
};

/// How much work one script file may make the world do; a command that would go past it stops the file.
struct RunLimits {
    std::int64_t max_frames = k_default_max_frames;
    /// Simulated real (unscaled) time.
    double max_seconds = k_default_max_sim_seconds;
};

/// `until` without `within` waits at most this long (simulated real time).
inline constexpr double k_default_until_seconds = 30.0;
/// A string or list a script builds takes at most this much memory, and the values it keeps with `let`,
/// `-> NAME` and `as NAME` at most k_max_kept_bytes together.
inline constexpr std::size_t k_max_value_bytes = std::size_t{1} << 20;
inline constexpr std::size_t k_max_kept_bytes = std::size_t{16} << 20;
/// A script spawns at most this many copies: cars spawned on top of each other cost the physics work and
/// memory that grow with the square of their number.
inline constexpr int k_max_spawns = 256;

class Session {
public:
    /// Attaches to the world's log and hooks (printing them with `trace`) until destroyed.
    Session(World& world, HeadlessDriver& driver, std::string file, std::ostream& out, bool trace,
            RunLimits limits = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    /// Runs every command; throws ScriptError at a command that cannot run.
    void run(const Script& script);
    /// Failed expectations so far.
    int failures() const { return m_failures; }

private:
    /// Thrown to end the file after a failure it cannot go on from (an `until` that never held).
    struct StopFile {};

    [[noreturn]] void fail(const std::string& message) const;
    void execute(const Command& command);
    void note(const std::string& line);
    /// Keeps a value as $name, within k_max_kept_bytes for all of them.
    void keep_value(const std::string& name, Value value);

    // Running frames within the limits (session_commands.cpp).
    void frame();
    void run_frames(std::int64_t frames, const std::string& what);
    void run_seconds(double seconds, const std::string& what);
    void until(const Command& command);

    // References (session_references.cpp).
    Target resolve(const Reference& reference);
    Target resolve_root(const Reference& reference);
    Target step(const Target& from, const Step& step);
    Target member(const Target& from, const Step& step);
    Target index(const Target& from, const Step& step);
    Value read(const Target& target);
    void write(const Target& target, const Value& value);
    Object& object_of(const Target& target);
    Object& object_of(const Value& value, const std::string& text);
    SceneObject& scene_object_of(Object& object, const std::string& text);

    // Expressions (session_expressions.cpp).
    Value eval(const Expr& expr);
    Value eval_function(const Expr& expr);
    /// enabled, interactable, text and fill: what a UI object shows.
    Value eval_ui_function(Function function, const Expr& operand);
    /// log, log_count, event, event_count, overlay and overlay_count: what the run has recorded.
    Value eval_record_function(Function function, const Expr* operand);
    Value shader_global(const std::string& name) const;
    std::int64_t eval_int(const Expr& expr, const std::string& what);
    double eval_number(const Expr& expr, const std::string& what);
    /// A number for a float: one beyond the float range stops the script instead of turning infinite.
    float eval_float(const Expr& expr, const std::string& what);
    std::string eval_text(const Expr& expr, const std::string& what);
    Object& eval_object(const Expr& expr);
    SceneObject& eval_scene_object(const Expr& expr);
    Vec3 eval_vector(const Command& command, std::size_t first);

    // Commands (session_commands.cpp).
    void load(const Command& command);
    void call(const Command& command);
    void patch(const Command& command);
    void spawn(const Command& command);
    void click(const Command& command);
    void contact(const Command& command);
    void trigger(const Command& command, World::TriggerPhase phase);
    void expect(const Command& command);
    /// Whether `a OP b` holds; values that cannot be compared stop the script.
    bool compare(const Value& a, const std::string& op, const Value& b);
    /// The value of a list or a joined string, refused when it takes more than k_max_value_bytes.
    Value bounded(Value value, const std::string& text);
    /// `a + b` or `a - b`: numbers, and vectors component by component.
    Value sum(const Value& a, const Value& b, bool add, const std::string& text);

    World& m_world;
    HeadlessDriver& m_driver;
    std::string m_file;
    std::ostream& m_out;
    bool m_trace;
    RunLimits m_limits;
    std::int64_t m_frames = 0;
    double m_start_time = 0.0;  // the world's real time when the script began
    std::size_t m_kept_bytes = 0;
    int m_line = 0;
    int m_failures = 0;
    int m_log_sink = 0;
    int m_scene_loads = 0;
    int m_spawns = 0;
    float m_last_scale = 1.0f;
    std::vector<std::string> m_log;
    std::map<std::string, Value> m_values;
};

}  // namespace rw::runtime::script
