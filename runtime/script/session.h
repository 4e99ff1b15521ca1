#pragma once
// One script running in one world: references, expressions and commands.

#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/frame_driver.h"
#include "runtime/core/world.h"
#include "runtime/script/ast.h"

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
    const ClassInfo* type_class = nullptr;
    std::string text;  ///< the reference as written up to here
};

class Session {
public:
    /// Attaches to the world's log and hooks (printing them with `trace`) until destroyed.
    Session(World& world, HeadlessDriver& driver, std::string file, std::ostream& out, bool trace);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    /// Runs every command; throws ScriptError at a command that cannot run.
    void run(const Script& script);
    /// Failed expectations so far.
    int failures() const { return m_failures; }

private:
    [[noreturn]] void fail(const std::string& message) const;
    void execute(const Command& command);
    void note(const std::string& line);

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

    World& m_world;
    HeadlessDriver& m_driver;
    std::string m_file;
    std::ostream& m_out;
    bool m_trace;
    int m_line = 0;
    int m_failures = 0;
    int m_log_sink = 0;
    int m_scene_loads = 0;
    float m_last_scale = 1.0f;
    std::vector<std::string> m_log;
    std::map<std::string, Value> m_values;
};

}  // namespace rw::runtime::script
