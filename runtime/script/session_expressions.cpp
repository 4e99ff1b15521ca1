// Scenario scripts: evaluating expressions (literals, lists, references, + and -, functions).

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui.h"
#include "runtime/content/text_file.h"
#include "runtime/script/session.h"
#include "runtime/script/text.h"

namespace rw::runtime::script {

namespace {

// Turns expression trees into values. eval() recurses through lists and sums, reads references and
// passes functions to eval_function(), which hands UI and record lookups to helpers of their own.
// The typed wrappers, eval_int() to eval_vector(), call eval() and then insist on a kind and
// range, so commands can use their results without further checks. The "what" text given to them
// describes what was wanted and ends up in the error message. Problems go to fail(), which does
// not return, so a caller never sees a half-made value.
Value vector_value(const std::vector<double>& parts) {
    switch (parts.size()) {
        case 2:
            return Value(Vec2{parts[0], parts[1]});
        case 3:
            return Value(Vec3{parts[0], parts[1], parts[2]});
        case 4:
            return Value(Vec4{parts[0], parts[1], parts[2], parts[3]});
        // A length with no vector type of its own comes back as a plain list of numbers.
        default: {
            Value::List list;
            for (double p : parts) list.emplace_back(p);
            return Value(std::move(list));
        }
    }
}

}  // namespace

// Limits a new list in bytes and in depth. A short script can wrap a kept list twice in a new one,
// line after line, doubling it each time, so the length of the source text is no bound. Inner
// lists pass through here before the outer one is built.
Value Session::bounded(Value value, const std::string& text) {
    if (footprint(value) > k_max_value_bytes)
        fail(text + " makes a value larger than " + describe_size(k_max_value_bytes));
    if (nesting(value) > k_max_expression_depth)
        fail(text + " nests lists more than " + std::to_string(k_max_expression_depth) + " deep");
    return value;
}

// Adds or subtracts one pair, trying whole numbers, then mixed numbers, then vectors of equal
// size. Joining strings is done in eval(), so a string that gets here ends in the error at the
// bottom. The text is the whole expression, for messages.
Value Session::sum(const Value& a, const Value& b, bool add, const std::string& text) {
    if (a.is_int() && b.is_int()) {
        std::int64_t result = 0;
        // The builtins return true on overflow, which is undefined for plain signed arithmetic.
        // 9223372036854775807 + 1 is therefore an error rather than a wrapped negative number.
        if (add ? __builtin_add_overflow(a.as_int(), b.as_int(), &result)
                : __builtin_sub_overflow(a.as_int(), b.as_int(), &result))
            fail(text + " is beyond the range of whole numbers");
        return Value(result);
    }
    if (a.is_number() && b.is_number())
        return Value(add ? a.as_number() + b.as_number() : a.as_number() - b.as_number());
    const auto va = as_vector(a);
    const auto vb = as_vector(b);
    // Vectors of different sizes fall through to the error instead of being padded or cut.
    if (va && vb && va->size() == vb->size()) {
        std::vector<double> parts(va->size());
        for (std::size_t i = 0; i < parts.size(); ++i)
            parts[i] = add ? (*va)[i] + (*vb)[i] : (*va)[i] - (*vb)[i];
        return vector_value(parts);
    }
    fail(std::string("cannot ") + (add ? "add " : "subtract ") + kind_of(b) + (add ? " to " : " from ") +
         kind_of(a) + " in " + text);
}

Value Session::eval(const Expr& expr) {
    switch (expr.kind) {
        case Expr::Kind::Literal:
            return expr.literal;
        case Expr::Kind::List: {
            Value::List items;
            items.reserve(expr.items.size());
            for (const ExprPtr& item : expr.items) items.push_back(eval(*item));
            return bounded(Value(std::move(items)), expr.text);
        }
        case Expr::Kind::Reference:
            return read(resolve(expr.reference));
        case Expr::Kind::Sum: {
            // Works from left to right, with signs[i - 1] standing before items[i]: 10 - 2 + 5 has
            // the signs - and + and gives 13.
            Value total = eval(*expr.items[0]);
            // Strings joined in a chain grow in place rather than being copied once per term.
            std::string joined;
            bool joining = false;
            for (std::size_t i = 1; i < expr.items.size(); ++i) {
                const bool add = expr.signs[i - 1] == '+';
                Value term = eval(*expr.items[i]);
                // Only a string added to a string is joined. Numbers are not turned into text, so
                // a string plus 3 goes to sum() and is refused.
                if (add && term.is_string() && (joining || total.is_string())) {
                    if (!joining) joined = total.as_string(), joining = true;
                    joined += term.as_string();
                    // Checked after each term, so a long chain stops soon after it crosses the
                    // limit instead of being built to the end.
                    if (joined.size() > k_max_value_bytes)
                        fail(expr.text + " makes a string longer than " + describe_size(k_max_value_bytes));
                    continue;
                }
                // The text gathered so far has to be put back into total before sum() sees it.
                // std::exchange also leaves joined empty for a later run of strings.
                if (joining) total = Value(std::exchange(joined, {})), joining = false;
                total = sum(total, term, add, expr.text);
            }
            if (joining) total = Value(std::exchange(joined, {}));
            return total;
        }
        case Expr::Kind::Function:
            return eval_function(expr);
    }
    return {};
}

Value Session::eval_function(const Expr& expr) {
    // Null for functions written without an argument. The cases that dereference it rely on the
    // expression carrying one.
    const Expr* operand = expr.items.empty() ? nullptr : expr.items[0].get();
    switch (expr.function) {
        case Function::Active:
            return Value(eval_scene_object(*operand).active_in_hierarchy());
        case Function::Enabled:
        case Function::Interactable:
        case Function::Text:
        case Function::Fill:
            return eval_ui_function(expr.function, *operand);
        case Function::Position:
            return Value(eval_scene_object(*operand).transform().position());
        case Function::Len: {
            const Value list = eval(*operand);
            if (!list.is_list()) fail("len takes a list, got " + kind_of(list) + " (" + operand->text + ")");
            return Value(static_cast<std::int64_t>(list.as_list().size()));
        }
        case Function::SaveInt:
            // A missing key reads as 0, the same as a saved 0; HasSave tells the two apart.
            return Value(m_world.store().get_int(eval_text(*operand, "a save key"), 0));
        case Function::SaveFloat:
            return Value(m_world.store().get_float(eval_text(*operand, "a save key"), 0.0f));
        case Function::HasSave:
            return Value(m_world.store().has_key(eval_text(*operand, "a save key")));
        case Function::Timescale:
            return Value(m_world.time_scale());
        case Function::Scene:
            return Value(m_world.active_scene_name());
        case Function::SceneIndex:
            return Value(m_world.active_build_index());
        case Function::Count: {
            // The tag is taken straight from the literal without eval(), so the argument must be a
            // literal string and not a reference or a sum.
            const std::string tag = operand->literal.as_string();
            std::int64_t count = 0;
            m_world.walk(
                [&](SceneObject& o) {
                    if (o.compare_tag(tag)) ++count;
                    return true;
                },
                true);
            return Value(count);
        }
        case Function::Log:
        case Function::LogCount:
        case Function::Event:
        case Function::EventCount:
        case Function::Overlay:
        case Function::OverlayCount:
            return eval_record_function(expr.function, operand);
        case Function::ShaderGlobal:
            return shader_global(eval_text(*operand, "a shader value name"));
        case Function::QuitRequested:
            return Value(m_world.quit_requested());
        case Function::OpenedLink: {
            const auto& links = m_world.opened_links();
            // Gives the latest link, or an empty string if none was opened, so a script can test
            // for either without an error.
            return Value(links.empty() ? std::string() : links.back());
        }
    }
    return {};
}

Value Session::eval_ui_function(Function function, const Expr& operand) {
    Object& object = eval_object(operand);
    switch (function) {
        case Function::Enabled: {
            auto* component = dynamic_cast<Component*>(&object);
            // enabled belongs to a component, so a scene object is refused here rather than a
            // component being guessed for it.
            if (component == nullptr)
                fail("enabled takes a component (OBJ:Type), got " + show(Value(object.handle())));
            return Value(component->enabled());
        }
        case Function::Interactable: {
            // A component named directly answers for itself. This comes before the search of its
            // object, so a Toggle sitting beside a Button can still be asked about.
            if (auto* b = dynamic_cast<Button*>(&object)) return Value(b->interactable);
            if (auto* s = dynamic_cast<Slider*>(&object)) return Value(s->interactable);
            if (auto* t = dynamic_cast<Toggle*>(&object)) return Value(t->interactable);
            SceneObject& o = scene_object_of(object, operand.text);
            // For an object with several controls the order decides: Button, then Slider, then
            // Toggle.
            if (auto* b = o.get_component<Button>()) return Value(b->interactable);
            if (auto* s = o.get_component<Slider>()) return Value(s->interactable);
            if (auto* t = o.get_component<Toggle>()) return Value(t->interactable);
            fail(operand.text + " has no Button, Slider or Toggle");
        }
        case Function::Text: {
            if (auto* label = dynamic_cast<Text*>(&object)) return Value(label->text);
            // Labels often sit on a child, as with the caption of a button, so the search goes
            // below the object too.
            if (auto* label = scene_object_of(object, operand.text).get_component_in_children<Text>(true))
                return Value(label->text);
            fail(operand.text + " has no Text label on it or below it");
        }
        case Function::Fill: {
            if (auto* image = dynamic_cast<Image*>(&object)) return Value(image->fill_amount());
            if (auto* image = scene_object_of(object, operand.text).get_component_in_children<Image>(true))
                return Value(image->fill_amount());
            fail(operand.text + " has no Image on it or below it");
        }
        default:
            return {};
    }
}

Value Session::eval_record_function(Function function, const Expr* operand) {
    switch (function) {
        case Function::Log:
            return Value(m_log.empty() ? std::string() : m_log.back());
        case Function::LogCount: {
            const std::string text = eval_text(*operand, "the text to count");
            // Counts the log lines that contain the text, each once however often it occurs in the
            // line. An empty text is contained in every line and so counts them all.
            return Value(static_cast<std::int64_t>(std::count_if(
                m_log.begin(), m_log.end(),
                [&](const std::string& line) { return line.find(text) != std::string::npos; })));
        }
        case Function::Event: {
            const auto& events = m_world.analytics_events();
            return Value(events.empty() ? std::string() : events.back());
        }
        case Function::EventCount: {
            const std::string name = eval_text(*operand, "an event name");
            const auto& events = m_world.analytics_events();
            // Event names must match in full here, unlike log lines, where a part is enough.
            return Value(static_cast<std::int64_t>(std::count(events.begin(), events.end(), name)));
        }
        case Function::Overlay: {
            Value::List lines;
            for (const OverlayDraw& draw : m_world.overlay_draws()) lines.emplace_back(overlay_line(draw));
            return Value(std::move(lines));
        }
        case Function::OverlayCount: {
            const std::string text = eval_text(*operand, "the text to count");
            const auto draws = m_world.overlay_draws();
            // Searches the same overlay_line() text that the overlay list returns, so what a
            // script sees there is what it can count.
            return Value(static_cast<std::int64_t>(std::count_if(
                draws.begin(), draws.end(),
                [&](const OverlayDraw& d) { return overlay_line(d).find(text) != std::string::npos; })));
        }
        default:
            return {};
    }
}

Value Session::shader_global(const std::string& name) const {
    const World::ShaderValue* found = m_world.shader_values.find(name);
    // An unset name is an error, not zero. Inside an until condition that error only means waiting
    // on, so a script can wait for the value to be set.
    if (found == nullptr) fail("no global shader value '" + name + "' has been set");
    const World::ShaderValue& v = *found;
    switch (v.type) {
        case World::ShaderValue::Type::Float:
            return Value(v.number);
        case World::ShaderValue::Type::Vector:
            return Value(v.vector);
        case World::ShaderValue::Type::Matrix: {
            // Flattened column by column into 16 numbers, so matrix[column][row] lands at column *
            // 4 + row: matrix[3][0] is item 12.
            Value::List items;
            for (int column = 0; column < 4; ++column)
                for (int row = 0; row < 4; ++row) items.emplace_back(v.matrix[column][row]);
            return Value(std::move(items));
        }
    }
    return {};
}

std::int64_t Session::eval_int(const Expr& expr, const std::string& what) {
    const Value v = eval(expr);
    if (v.is_int()) return v.as_int();
    // A float counts as whole if it has no fraction, so 3.0 passes and 2.5 does not. The bound
    // stays below 2^53, up to which a double holds every integer exactly; it also rejects
    // infinity, which equals its own floor.
    if (v.is_float() && v.as_number() == std::floor(v.as_number()) && std::fabs(v.as_number()) < 9e15)
        return static_cast<std::int64_t>(v.as_number());
    // The source text is added when the value was worked out, since a reader could not otherwise
    // tell where it came from.
    fail("expected " + what + ", got " + show(v) +
         (expr.kind == Expr::Kind::Literal ? "" : " from " + expr.text));
}

double Session::eval_number(const Expr& expr, const std::string& what) {
    const Value v = eval(expr);
    if (!v.is_number() || !std::isfinite(v.as_number()))
        fail("expected " + what + ", got " + show(v) +
             (expr.kind == Expr::Kind::Literal ? "" : " from " + expr.text));
    return v.as_number();
}

float Session::eval_float(const Expr& expr, const std::string& what) {
    const double v = eval_number(expr, what);
    // Tested before the cast, because converting a double beyond the float range is undefined.
    // 1e39 is refused here, while a number too small for a float passes and becomes 0.
    if (std::fabs(v) > std::numeric_limits<float>::max())
        fail("expected " + what + ", got " + show(Value(v)) + " (too large for a float)");
    return static_cast<float>(v);
}

std::string Session::eval_text(const Expr& expr, const std::string& what) {
    const Value v = eval(expr);
    if (!v.is_string()) fail("expected " + what + " (a word or a string), got " + show(v));
    return v.as_string();
}

Object& Session::eval_object(const Expr& expr) {
    return object_of(eval(expr), expr.text);
}

SceneObject& Session::eval_scene_object(const Expr& expr) {
    return scene_object_of(eval_object(expr), expr.text);
}

// Reads three arguments in a row from the given index: 0 for spawn, which has only a position, and
// 1 for move and turn, which name an object first. The command must hold at least first + 3
// arguments.
Vec3 Session::eval_vector(const Command& command, std::size_t first) {
    static const char* axes[] = {"a number for x", "a number for y", "a number for z"};
    Vec3 v{0.0f};
    for (int i = 0; i < 3; ++i)
        v[i] = eval_float(*command.args[first + static_cast<std::size_t>(i)], axes[i]);
    return v;
}

}  // namespace rw::runtime::script
