// Scenario scripts: running commands.

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/physics.h"
#include "platform/ui.h"
#include "runtime/content/content.h"
#include "runtime/core/values.h"
#include "runtime/physics/physics_world.h"
#include "runtime/script/session.h"
#include "runtime/script/text.h"

namespace rw::runtime::script {

namespace {

// Executes parsed scenario commands against a running world. execute() dispatches on the command
// kind, evaluates the arguments through the eval helpers and either acts on m_world directly or
// hands over to a method such as load() or call(). Commands that let time pass go through frame(),
// which charges m_frames and the simulated time since m_start_time against m_limits before it
// steps m_driver. Bad input goes to fail(), which does not return. A condition that does not hold
// is counted in m_failures and written to m_out; expect() then lets the script go on, while
// until() ends it by throwing StopFile.
constexpr double k_tolerance = 1e-5;

/// Floats are equal within 1e-5 of the larger magnitude (and within 1e-5 near zero); an infinity
/// equals only itself.
bool approx(double a, double b) {
    // Infinities need their own path: with one infinite operand both the difference and the scaled
    // tolerance below would be infinite, so 5 would count as equal to infinity. NaN equals nothing
    // here, itself included.
    if (!std::isfinite(a) || !std::isfinite(b)) return a == b;
    // The 1.0 keeps the tolerance from shrinking to nothing near zero. 1000 and 1000.005 are
    // equal, because the tolerance there is about 0.01, while 0 and 0.00002 differ, because it is
    // 0.00001.
    return std::fabs(a - b) <= k_tolerance * std::max({1.0, std::fabs(a), std::fabs(b)});
}

// A reference whose object no longer resolves counts as empty, the same as none. That lets a
// script compare a kept reference with none to see whether its object is gone.
bool is_empty_object(const Value& v) {
    return v.is_none() || (v.is_object() && detail::resolve(v.as_object()) == nullptr);
}

}  // namespace

void Session::execute(const Command& command) {
    using K = Command::Kind;
    switch (command.kind) {
        case K::Seed: {
            const std::int64_t seed = eval_int(*command.args[0], "a whole-number seed");
            // Refused before the cast, since a negative seed would wrap round to a huge unsigned
            // number.
            if (seed < 0) fail("expected a seed of 0 or more, got " + std::to_string(seed));
            m_world.reseed(static_cast<std::uint64_t>(seed));
            return;
        }
        case K::Dt: {
            const float dt = eval_float(*command.args[0], "a frame time in seconds");
            // eval_float has already refused NaN and infinity. Zero can still arrive from a tiny
            // positive number, since 1e-60 becomes 0 as a float, and run_seconds() divides by the
            // frame time.
            if (!(dt > 0.0f)) fail("expected a frame time above 0 seconds, got " + show(Value(dt)));
            m_driver.set_frame_time(dt);
            return;
        }
        case K::SaveInt: {
            const std::int64_t value = eval_int(*command.args[0], "a whole number to save");
            // The store takes 32-bit integers while script integers have 64 bits. Without this
            // check 2147483648 would be narrowed to a different number without a word.
            if (value < std::numeric_limits<std::int32_t>::min() ||
                value > std::numeric_limits<std::int32_t>::max())
                fail("expected a 32-bit whole number to save, got " + std::to_string(value));
            m_world.store().set_int(command.name, static_cast<std::int32_t>(value));
            return;
        }
        // No range check is needed here, because eval_float refuses numbers that are not finite or
        // do not fit a float.
        case K::SaveFloat:
            m_world.store().set_float(command.name, eval_float(*command.args[0], "a number to save"));
            return;
        case K::Erase:
            m_world.store().erase(command.name);
            return;
        case K::Patch:
            patch(command);
            return;
        case K::Load:
            load(command);
            return;
        case K::Frames: {
            const std::int64_t frames = eval_int(*command.args[0], "a whole number of frames");
            // Zero frames is allowed and does nothing, as the loop in run_frames() then never
            // starts.
            if (frames < 0) fail("expected 0 or more frames, got " + std::to_string(frames));
            run_frames(frames, command.text);
            return;
        }
        case K::Seconds: {
            const double seconds = eval_number(*command.args[0], "a number of seconds");
            if (seconds < 0.0) fail("expected 0 or more seconds, got " + show(Value(seconds)));
            run_seconds(seconds, command.text);
            return;
        }
        case K::Call:
            call(command);
            return;
        case K::Let:
            keep_value(command.name, eval(*command.args[0]));
            return;
        case K::Click:
            click(command);
            return;
        // The target is resolved before the right side is evaluated, so when both are wrong the
        // error is about the target.
        case K::Set: {
            const Target target = resolve(command.target);
            write(target, eval(*command.args[0]));
            return;
        }
        case K::Spawn:
            spawn(command);
            return;
        case K::Contact:
            contact(command);
            return;
        // The three trigger commands share one method and differ in the phase passed to the
        // receivers. A stay or exit can be sent without an earlier enter, as no record of earlier
        // phases is consulted.
        case K::Trigger:
            trigger(command, World::TriggerPhase::Enter);
            return;
        case K::TriggerStay:
            trigger(command, World::TriggerPhase::Stay);
            return;
        case K::TriggerExit:
            trigger(command, World::TriggerPhase::Exit);
            return;
        // Argument 0 names the object and arguments 1 to 3 are x, y and z, hence the 1 passed to
        // eval_vector. Turn has the same layout, with Euler angles in place of coordinates.
        case K::Move: {
            SceneObject& object = eval_scene_object(*command.args[0]);
            object.transform().set_position(eval_vector(command, 1));
            return;
        }
        case K::Turn: {
            SceneObject& object = eval_scene_object(*command.args[0]);
            object.transform().set_euler_angles(eval_vector(command, 1));
            return;
        }
        case K::Key:
            m_world.set_key(command.key, command.key_down);
            return;
        case K::Expect:
            expect(command);
            return;
        case K::Until:
            until(command);
            return;
    }
}

namespace {
// Stream formatting keeps six significant digits and drops trailing zeros. A float frame time of
// 0.1, widened to double, prints as 0.1, where std::to_string would print 0.100000.
std::string number_text(double v) {
    std::ostringstream text;
    text << v;
    return text.str();
}
}  // namespace

// Advances the simulation by one frame, or fails if that would break a limit. The loops in load()
// and until() cannot know their frame count beforehand, so these checks are what ends a wait that
// would otherwise go on without end.
void Session::frame() {
    if (m_frames >= m_limits.max_frames)
        fail("the script has run " + std::to_string(m_limits.max_frames) +
             " frames, as many as a script may (--max-frames)");
    // Measured from m_start_time, so time the world had already run before that point is not
    // charged to the script.
    const double elapsed = m_world.real_time() - m_start_time;
    // The coming frame is included, so the limit is never overstepped by part of a frame. With a
    // limit of 10 s and 0.5 s frames, a script at 9.75 s is refused, because it would end at 10.25
    // s.
    if (elapsed + m_driver.frame_time() > m_limits.max_seconds)
        fail("the script has run " + number_text(elapsed) + " s of simulated time and may run " +
             number_text(m_limits.max_seconds) + " s (--max-sim-seconds)");
    // Counted before the step, so a frame that throws part way still uses up budget.
    ++m_frames;
    m_driver.step();
}

// Both budgets are checked for the whole run up front, and the text of the command goes into the
// message. frame() repeats the checks for each step.
void Session::run_frames(std::int64_t frames, const std::string& what) {
    // Refused before the first frame: a count that cannot finish would otherwise run for ever first.
    const std::int64_t frames_left = m_limits.max_frames - m_frames;
    if (frames > frames_left)
        fail(what + " would run past the " + std::to_string(m_limits.max_frames) +
             " frames a script may run (--max-frames; " + std::to_string(frames_left) + " left)");
    const double seconds_left = m_limits.max_seconds - (m_world.real_time() - m_start_time);
    // The frame count is widened to double before multiplying. As an example, 600 frames of 0.5 s
    // need 300 s and are refused when only 200 s are left.
    if (static_cast<double>(frames) * m_driver.frame_time() > seconds_left)
        fail(what + " would run past the " + number_text(m_limits.max_seconds) +
             " s of simulated time a script may run (--max-sim-seconds; " + number_text(seconds_left) +
             " s left)");
    for (std::int64_t i = 0; i < frames; ++i) frame();
}

// Runs whole frames until the clock reaches the deadline, so the last frame may end a little after
// it. As in run_frames(), a request that cannot fit is refused before anything moves.
void Session::run_seconds(double seconds, const std::string& what) {
    const double seconds_left = m_limits.max_seconds - (m_world.real_time() - m_start_time);
    if (seconds > seconds_left)
        fail(what + " would run past the " + number_text(m_limits.max_seconds) +
             " s of simulated time a script may run (--max-sim-seconds; " + number_text(seconds_left) +
             " s left)");
    const double end = m_driver.deadline(seconds);
    // Rounded up because a partly used frame still costs a whole one: 1.1 s at 0.25 s a frame is
    // 4.4, so 5 frames. The result stays a double, since a tiny frame time can give a count too
    // large for an integer.
    const double frames_needed = std::ceil((end - m_world.real_time()) / m_driver.frame_time());
    const auto frames_left = static_cast<double>(m_limits.max_frames - m_frames);
    if (frames_needed > frames_left)
        fail(what + " at " + number_text(m_driver.frame_time()) + " s a frame would run past the " +
             std::to_string(m_limits.max_frames) + " frames a script may run (--max-frames; " +
             std::to_string(m_limits.max_frames - m_frames) + " left)");
    while (m_world.real_time() < end) frame();
}

// Tests the condition, runs a frame and tests again until it holds or the bound passes. The first
// test comes before any frame, so a condition that is already true costs no time, and the bound is
// not weighed against the script's budget here: frame() does that as it goes.
void Session::until(const Command& command) {
    double bound = k_default_until_seconds;
    if (command.within) {
        bound = eval_number(*command.within, "a number of seconds");
        if (bound < 0.0) fail("expected 0 or more seconds after 'within', got " + show(Value(bound)));
    }
    const Expr& left = *command.args[0];
    // An empty command name marks a condition with no operator, such as a function that gives true
    // or false. Otherwise the name is the operator and args[1] is the right side.
    const bool comparison = !command.name.empty();
    const double end = m_driver.deadline(bound);
    std::string got;
    while (true) {
        // Not holding yet includes not being able to tell yet (the object the condition names is not
        // there yet); what went wrong is reported if it never holds.
        std::optional<Value> value;
        // Only evaluation and comparison sit inside the try. Errors from frame() or from a
        // condition of the wrong kind lie outside it, so they stop the script at once instead of
        // being retried.
        try {
            value = eval(left);
            if (comparison) {
                const Value right = eval(*command.args[1]);
                if (compare(*value, command.name, right)) return;
            }
        } catch (const ScriptError& error) {
            got = "an error: " + error.message();
            // compare() can throw after value was set. Clearing it keeps the error text in got
            // from being overwritten by the left value further down.
            value.reset();
        }
        if (value && !comparison) {
            // A number or a string here will not turn into a condition by waiting, so it is
            // refused at once. A comparison never gets this far.
            if (!value->is_bool())
                fail("until takes a comparison or a true/false value, got " + kind_of(*value) + " (" +
                     show(*value) + ")");
            if (value->as_bool()) return;
        }
        if (value) got = show(*value);
        // The deadline is looked at after the test and before the next frame, so the state reached
        // by the last frame is tested too. With a bound of 0 the condition is tested exactly once.
        if (m_world.real_time() >= end) break;
        frame();
    }
    ++m_failures;
    std::string condition = left.text;
    if (comparison) condition += " " + command.name + " " + command.args[1]->text;
    m_out << m_file << ":" << command.line << ": expected " << printable(condition) << " within "
          << number_text(bound) << " s, got " << printable(got) << "\n";
    // Later commands were written on the assumption that this condition holds, so the rest of the
    // file is given up, unlike after a failed expect().
    throw StopFile{};
}

// Records a field value for the world to apply to a component type. The value is checked against
// both the type and the range of the field before add_patch(), so the script line at fault is the
// one reported.
void Session::patch(const Command& command) {
    const Value value = eval(*command.args[0]);
    // Try the value on a scratch instance, so that a value that does not fit stops the script here
    // instead of being dropped when the patch is applied. A base class that content cannot create
    // (Collider) is tried on a class derived from it.
    const ClassInfo* concrete = command.type->create != nullptr ? command.type : nullptr;
    // Only the first match is kept, and only if the named type cannot be created itself. Any
    // derived class will do for the trial, since the field is inherited from the named type.
    for (const ClassInfo* c : TypeRegistry::instance().classes())
        if (concrete == nullptr && c->kind == ClassKind::Component && c->create != nullptr &&
            c->derives_from(*command.type))
            concrete = c;
    if (concrete == nullptr)
        fail("no component type derives from " + command.type->name + ": there is nothing to patch");
    const std::unique_ptr<Object> scratch(concrete->create());
    // self() turns the generic object pointer into the one that field addresses are worked out
    // from. The scratch object is freed when this method ends, on failure too.
    if (!detail::assign_value(command.field->address(concrete->self(scratch.get())), *command.field->type,
                              value))
        fail(command.type->name + "." + command.field->name + " takes " +
             detail::describe(*command.field->type) + ", got " + show(value));
    // For a list field the offending element comes back, not the whole list, which is why the
    // message says "each" and shows that one element.
    if (const auto bad = detail::out_of_range(*command.field, value))
        fail(command.type->name + "." + command.field->name + " takes " +
             detail::describe_ranged(*command.field) +
             (command.field->type->kind == ValueKind::List ? " each" : "") + ", got " + show(*bad));
    m_world.add_patch({command.type, command.field, value});
}

// Requests a scene by build index or by name, then runs frames until the request is done. Those
// frames count against the script's limits like any others.
void Session::load(const Command& command) {
    const auto& build = m_world.content().build_list();
    std::uint64_t id = 0;
    std::string wanted = command.name;
    // A negative index means the scene was given by name. Both ways leave the expected scene name
    // in wanted for the checks after the load.
    if (command.scene_index >= 0) {
        if (command.scene_index >= static_cast<int>(build.size()))
            fail("no scene at build index " + std::to_string(command.scene_index) + " (the build list has " +
                 std::to_string(build.size()) + (build.size() == 1 ? " scene)" : " scenes)"));
        wanted = build[static_cast<std::size_t>(command.scene_index)].name;
        id = m_world.request_scene_load(command.scene_index);
    } else {
        if (m_world.content().build_index_of(command.name) < 0) {
            std::vector<std::string> names;
            for (const auto& entry : build) names.push_back(entry.name);
            fail("scene '" + command.name + "' is not in the build list (" + m_world.build_list_file() + ")" +
                 suggestion(command.name, names));
        }
        id = m_world.request_scene_load(command.name);
    }
    // Snapshots taken before any frame runs. An unchanged load count afterwards means the scene
    // did not load, and a longer log means its last line can serve as the reason.
    const int loads = m_scene_loads;
    const std::size_t lines = m_log.size();
    // The load is applied at the end of the next frame.
    while (!m_world.scene_load_done(id)) frame();
    if (m_scene_loads == loads)
        fail("scene '" + wanted + "' could not be loaded" +
             (m_log.size() > lines ? ": " + m_log.back() : ""));
    // A script in the scene can ask for another one during the same frame. Going on would run the
    // following commands against a scene the author did not name.
    if (m_world.active_scene_name() != wanted)
        fail("scene '" + wanted + "' was replaced by '" + m_world.active_scene_name() +
             "', loaded in the same frame");
}

// Calls an operation on a class or on an object. Arguments are evaluated before the target is
// resolved. Errors in how the call was written stop the script, while exceptions from the called
// code are reported to the world and the script goes on.
void Session::call(const Command& command) {
    std::vector<Value> args;
    for (const ExprPtr& arg : command.args) args.push_back(eval(*arg));
    const int arity = static_cast<int>(args.size());
    const Target target = resolve(command.target);
    const std::string where = target.text + "." + command.name;

    // Tells a wrong argument count from an unknown name. Overloads with 1 and 2 parameters called
    // with 3 give "takes 1 or 2 argument(s), got 3"; an empty result means the name is not in this
    // list, so the caller tries the base class.
    const auto arity_message = [&](const std::vector<OperationInfo>& ops) -> std::string {
        std::string counts;
        for (const OperationInfo& op : ops)
            if (op.name == command.name)
                counts += (counts.empty() ? "" : " or ") + std::to_string(op.parameters.size());
        if (counts.empty()) return {};
        return where + " takes " + counts + " argument(s), got " + std::to_string(arity);
    };
    // Used on the failure paths as well, with an empty value, so a name the command was to set
    // exists afterwards and does not hold a stale result.
    const auto keep = [&](Value result) {
        if (!command.keep_as.empty()) keep_value(command.keep_as, std::move(result));
    };

    if (target.kind == Target::Kind::Class) {
        const ClassInfo& type = *target.type_class;
        const OperationInfo* op = type.find_static_operation(command.name, arity);
        if (op == nullptr) {
            for (const ClassInfo* c = &type; c != nullptr; c = c->base)
                if (std::string message = arity_message(c->static_operations); !message.empty())
                    fail(message);
            std::vector<std::string> names;
            // Entries starting with "get:" are left out of the suggestions, so they are not
            // offered as names to call.
            for (const OperationInfo& o : type.static_operations)
                if (!o.name.starts_with("get:")) names.push_back(o.name);
            fail(type.name + " has no class-wide operation '" + command.name + "'" +
                 suggestion(command.name, names));
        }
        try {
            keep(op->call(nullptr, args));
        } catch (const ValueError& error) {
            // The arguments did not suit the operation, which is a mistake in the script line, so
            // the script stops here.
            fail(where + ": " + error.what());
        } catch (const std::exception& error) {
            m_world.report_error(nullptr, type.name + "." + command.name, error.what());
            keep({});
        }
        return;
    }

    Object& object = object_of(target);
    const ClassInfo* type = detail::class_of(object);
    if (type == nullptr || type->self == nullptr) fail(target.text + " has no operations");
    const OperationInfo* op = type->find_operation(command.name, arity);
    if (op == nullptr) {
        for (const ClassInfo* c = type; c != nullptr; c = c->base)
            if (std::string message = arity_message(c->operations); !message.empty()) fail(message);
        std::string hint;
        // For a scene object that lacks the operation, looks for a component that has it by name,
        // whatever its argument count, and words the hint as the call to write. The first such
        // component wins.
        if (auto* o = dynamic_cast<SceneObject*>(&object))
            for (const auto& c : o->components())
                if (c->class_info().find_operation(command.name) != nullptr ||
                    std::any_of(c->class_info().operations.begin(), c->class_info().operations.end(),
                                [&](const OperationInfo& x) { return x.name == command.name; })) {
                    hint = " (its " + c->class_info().name + " has it: call " + target.text + ":" +
                           c->class_info().name + "." + command.name + ")";
                    break;
                }
        std::vector<std::string> names;
        for (const ClassInfo* c = type; c != nullptr; c = c->base)
            for (const OperationInfo& o : c->operations) names.push_back(o.name);
        if (dynamic_cast<SceneObject*>(&object) != nullptr)
            fail(target.text + " is a scene object: it has SetActive, not '" + command.name + "'" + hint);
        fail(type->name + " has no operation '" + command.name + "'" + suggestion(command.name, names));
    }
    auto* component = dynamic_cast<Component*>(&object);
    // A routine is handed to the scheduler and runs on over later frames, so there is no result to
    // keep and the kept name gets an empty value. It needs a component as its owner, which plain
    // objects are not.
    if (op->routine) {
        if (component == nullptr) fail(where + " is a routine, which only components run");
        m_world.guarded(component, command.name, [&] { m_world.scheduler().start_routine(*component, *op); });
        keep({});
        return;
    }
    try {
        keep(op->call(type->self(&object), args));
    } catch (const ValueError& error) {
        fail(where + ": " + error.what());
    } catch (const std::exception& error) {
        // Game code failed: logged the way the engine logs errors in hooks and handlers.
        m_world.report_error(component, command.name, error.what());
        keep({});
    }
}

void Session::spawn(const Command& command) {
    // Counted before the template is looked up, so the limit covers attempts rather than finished
    // copies.
    if (++m_spawns > k_max_spawns)
        fail("a script spawns at most " + std::to_string(k_max_spawns) + " copies; this is one more");
    std::string path = command.name;
    // The prefix gives a path as it stands: "asset:props/Crate.json" becomes "props/Crate.json",
    // with no folder or extension added. A name already ending in .json is also used unchanged.
    if (path.starts_with("asset:"))
        path = path.substr(6);
    else if (!path.ends_with(".json"))
        path = "templates/" + path + ".json";  // `enemies/Mauler` is templates/enemies/Mauler.json
    Asset* asset = nullptr;
    try {
        asset = &m_world.content().load_asset(path);
    } catch (const ContentError& error) {
        fail(std::string("template '") + command.name + "' could not be loaded: " + error.what());
    }
    auto* original = dynamic_cast<Template*>(asset);
    // Any kind of asset may load from the path, so the cast decides whether it is one that can be
    // copied.
    if (original == nullptr) fail((m_world.content().root() / path).string() + " is not an object template");
    const Vec3 position = eval_vector(command, 0);
    SceneObject& copy = m_world.spawn(original->root(), &position, nullptr, nullptr);
    if (!command.keep_as.empty()) keep_value(command.keep_as, Value(copy.handle()));
}

void Session::click(const Command& command) {
    Object& object = eval_object(*command.args[0]);
    auto* button = dynamic_cast<Button*>(&object);
    // Naming a button component directly picks that one; naming another component or the object
    // itself takes the Button found on that object.
    if (button == nullptr) button = scene_object_of(object, command.args[0]->text).get_component<Button>();
    if (button == nullptr) fail(command.args[0]->text + " has no Button");
    bool clicked = false;
    m_world.guarded(button, "click", [&] { clicked = button->click(); });
    // A button that does not react is no failure, since a script may be testing just that. The
    // reason is noted only when tracing, and the first that applies is given.
    if (!clicked && m_trace)
        note(std::string("the button did not react (") +
             (!button->interactable ? "not interactable"
              : !button->enabled()  ? "disabled"
                                    : "its object is inactive") +
             ")");
}

namespace {

enum class ColliderKind { Solid, Trigger, Any };

/// The collider that stands for an object in a physics event: a collider reference itself, else the
/// first enabled collider of that kind on the object or below it (for Any, a solid one first).
Collider* party_collider(Object& object, ColliderKind kind) {
    // A direct reference wins whatever its kind and even when disabled. Callers that need a
    // certain kind must therefore check the result themselves.
    if (auto* collider = dynamic_cast<Collider*>(&object)) return collider;
    SceneObject* owner = dynamic_cast<SceneObject*>(&object);
    if (owner == nullptr)
        if (auto* component = dynamic_cast<Component*>(&object)) owner = &component->object();
    if (owner == nullptr) return nullptr;
    Collider* trigger = nullptr;
    std::vector<SceneObject*> stack{owner};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        for (const auto& c : o->components()) {
            auto* collider = dynamic_cast<Collider*>(c.get());
            if (collider == nullptr || !collider->enabled()) continue;
            if (collider->is_trigger && kind == ColliderKind::Trigger) return collider;
            if (!collider->is_trigger && kind != ColliderKind::Trigger) return collider;
            // Reached by triggers when the kind is not Trigger. The first is remembered for Any,
            // which falls back on it once the whole tree has shown no solid collider.
            if (collider->is_trigger && trigger == nullptr) trigger = collider;
        }
        const auto children = o->children();
        // Pushed in reverse so that the first child is popped first. The search is depth first in
        // child order, which fixes which collider wins when several would do.
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
    return kind == ColliderKind::Any ? trigger : nullptr;
}

}  // namespace

void Session::contact(const Command& command) {
    Object& first = eval_object(*command.args[0]);
    Object& second = eval_object(*command.args[1]);
    const float speed = eval_float(*command.args[2], "a relative speed");
    Collider* a = party_collider(first, ColliderKind::Solid);
    Collider* b = party_collider(second, ColliderKind::Solid);
    if (a == nullptr) fail(command.args[0]->text + " has no solid collider on it or below it");
    if (b == nullptr) fail(command.args[1]->text + " has no solid collider on it or below it");
    if (a == b) fail("contact needs two different colliders, got " + command.args[0]->text + " twice");
    // Each party moves towards the other; its normal points from the other party towards it.
    const Vec3 pa = a->reported_object().transform().position();
    const Vec3 pb = b->reported_object().transform().position();
    const Vec3 offset = pb - pa;
    // Two objects at nearly the same place give no direction, and normalizing a zero vector yields
    // NaN, so the z axis is used instead.
    const Vec3 towards_b = glm::length(offset) > 1e-6f ? glm::normalize(offset) : Vec3{0.0f, 0.0f, 1.0f};
    // With a at x = 0, b at x = 2 and a speed of 3, a's record has velocity (3, 0, 0), normal (-1,
    // 0, 0) and point (1, 0, 0). b's has the same point with velocity and normal reversed.
    const auto make = [&](Collider& self, Collider& other, Vec3 direction) {
        Contact contact;
        contact.other_object = &other.reported_object();
        contact.other_collider = &other;
        contact.this_collider = &self;
        contact.relative_velocity = direction * speed;
        contact.point = (pa + pb) * 0.5f;
        contact.normal = -direction;
        return contact;
    };
    const Contact for_a = make(*a, *b, towards_b);
    // Both records are made before any handler runs, so b is told about the positions at the
    // moment of contact even if a's handlers move something.
    const Contact for_b = make(*b, *a, -towards_b);
    // Gone here means destroyed: an injected event reaches colliders whether or not they are enabled.
    const Ref<Collider> ra(a), rb(b);
    const auto present = [&] { return ra && rb; };
    deliver_to_party(a->object(), &a->reported_object(), present,
                     [&](SceneObject& receiver) { m_world.deliver_contact(receiver, for_a); });
    if (!present()) return;  // the first party's handlers destroyed one of them
    deliver_to_party(b->object(), &b->reported_object(), present,
                     [&](SceneObject& receiver) { m_world.deliver_contact(receiver, for_b); });
}

void Session::trigger(const Command& command, World::TriggerPhase phase) {
    Object& volume_object = eval_object(*command.args[0]);
    Object& entering = eval_object(*command.args[1]);
    Collider* volume = party_collider(volume_object, ColliderKind::Trigger);
    Collider* other = party_collider(entering, ColliderKind::Any);
    // The search returns a directly named collider of either kind, so its flag is tested here as
    // well.
    if (volume == nullptr || !volume->is_trigger)
        fail(command.args[0]->text +
             " has no trigger collider (a collider with is_trigger) on it or below it");
    if (other == nullptr) fail(command.args[1]->text + " has no collider on it or below it");
    // Possible when one object is named twice and has only a trigger, since the search for Any
    // then falls back on that same collider.
    if (volume == other)
        fail("trigger needs two different colliders, got " + command.args[0]->text + " twice");
    const Ref<Collider> rv(volume), ro(other);
    const auto present = [&] { return rv && ro; };
    // The volume's side is told first, then the entering side, each receiving the other's
    // collider. The references are tested between handlers because any handler may destroy either
    // party.
    deliver_to_party(volume->object(), &volume->reported_object(), present,
                     [&](SceneObject& receiver) { m_world.deliver_trigger(receiver, *other, phase); });
    if (!present()) return;  // the first party's handlers destroyed one of them
    deliver_to_party(other->object(), &other->reported_object(), present,
                     [&](SceneObject& receiver) { m_world.deliver_trigger(receiver, *volume, phase); });
}

bool Session::compare(const Value& a, const std::string& op, const Value& b) {
    bool holds = false;
    if (op == "==" || op == "!=") {
        // Equality of two values; kinds that cannot be compared stop the script.
        const std::function<bool(const Value&, const Value&)> equal = [&](const Value& x,
                                                                          const Value& y) -> bool {
            // none can be compared with a value of any kind: none == 5 is simply false. Past the
            // empty check both sides are live objects, equal when they resolve to the same one.
            if (x.is_none() || y.is_none() || (x.is_object() && y.is_object())) {
                if (is_empty_object(x) || is_empty_object(y)) return is_empty_object(x) && is_empty_object(y);
                return detail::resolve(x.as_object()) == detail::resolve(y.as_object());
            }
            // Integers are compared exactly and before the general number case, because the
            // tolerance would make 1000000 and 1000001 equal.
            if (x.is_int() && y.is_int()) return x.as_int() == y.as_int();
            if (x.is_number() && y.is_number()) return approx(x.as_number(), y.as_number());
            if (x.is_bool() && y.is_bool()) return x.as_bool() == y.as_bool();
            if (x.is_string() && y.is_string()) return x.as_string() == y.as_string();
            const auto vx = as_vector(x);
            const auto vy = as_vector(y);
            if (vx && vy) {
                // Vectors of different sizes stop the script, whereas lists that reach the branch
                // below with different lengths are merely unequal.
                if (vx->size() != vy->size()) fail("cannot compare " + kind_of(x) + " with " + kind_of(y));
                for (std::size_t i = 0; i < vx->size(); ++i)
                    if (!approx((*vx)[i], (*vy)[i])) return false;
                return true;
            }
            if (x.is_list() && y.is_list()) {
                if (x.as_list().size() != y.as_list().size()) return false;
                for (std::size_t i = 0; i < x.as_list().size(); ++i)
                    if (!equal(x.as_list()[i], y.as_list()[i])) return false;
                return true;
            }
            fail("cannot compare " + kind_of(x) + " (" + show(x) + ") with " + kind_of(y) + " (" + show(y) +
                 ")");
        };
        // For != the result is turned round: if the values differ, equal gives false, which
        // matches the false of op == "==", so the condition holds.
        holds = equal(a, b) == (op == "==");
    } else {
        if (!a.is_number() || !b.is_number())
            fail(op + " compares numbers, got " + kind_of(a) + " (" + show(a) + ") and " + kind_of(b) + " (" +
                 show(b) + ")");
        const bool exact = a.is_int() && b.is_int();
        const double x = a.as_number();
        const double y = b.as_number();
        // Ordering uses the same tolerance as equality, so the operators agree with each other:
        // 1.0 < 1.000001 is false and 1.0 <= 1.000001 is true. With NaN none of the four holds.
        const bool same = exact ? a.as_int() == b.as_int() : approx(x, y);
        if (op == "<")
            holds = x < y && !same;
        else if (op == "<=")
            holds = x < y || same;
        else if (op == ">")
            holds = x > y && !same;
        else
            holds = x > y || same;
    }
    return holds;
}

// Checks once, without running a frame. A failure is printed and counted and the script continues,
// so one run can report several; values that cannot be compared stop it.
void Session::expect(const Command& command) {
    const Expr& left = *command.args[0];
    const Expr& right = *command.args[1];
    const Value a = eval(left);
    const Value b = eval(right);
    const bool holds = compare(a, command.name, b);
    const std::string& op = command.name;
    if (holds) return;
    ++m_failures;
    // The value compared with, and where it came from unless it was written out.
    const std::function<bool(const Expr&)> constant = [&](const Expr& e) {
        return e.kind == Expr::Kind::Literal ||
               (e.kind == Expr::Kind::List &&
                std::all_of(e.items.begin(), e.items.end(), [&](const ExprPtr& i) { return constant(*i); }));
    };
    std::string expected = show(b);
    // A right side made of literals already shows its value, so its source is added only
    // otherwise, as in "expected hp == 5 (max_hp), got 3".
    if (!constant(right)) expected += " (" + right.text + ")";
    m_out << m_file << ":" << command.line << ": expected " << printable(left.text) << " " << op << " "
          << printable(expected) << ", got " << printable(show(a)) << "\n";
}

}  // namespace rw::runtime::script
