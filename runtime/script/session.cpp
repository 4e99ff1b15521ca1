#include "runtime/script/session.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>

#include "platform/physics.h"
#include "platform/ui.h"
#include "runtime/content/content.h"
#include "runtime/core/values.h"
#include "runtime/physics/physics_world.h"
#include "runtime/script/text.h"

namespace rw::runtime::script {

namespace {

constexpr double k_tolerance = 1e-5;

/// Floats are equal within 1e-5 of the larger magnitude (and within 1e-5 near zero); an infinity
/// equals only itself.
bool approx(double a, double b) {
    if (!std::isfinite(a) || !std::isfinite(b)) return a == b;
    return std::fabs(a - b) <= k_tolerance * std::max({1.0, std::fabs(a), std::fabs(b)});
}

/// The components of a vector, or of a list of numbers.
std::optional<std::vector<double>> as_vector(const Value& value) {
    const auto& data = value.data();
    if (const auto* v = std::get_if<Vec2>(&data)) return std::vector<double>{v->x, v->y};
    if (const auto* v = std::get_if<Vec3>(&data)) return std::vector<double>{v->x, v->y, v->z};
    if (const auto* v = std::get_if<Vec4>(&data)) return std::vector<double>{v->x, v->y, v->z, v->w};
    if (!value.is_list() || value.as_list().empty()) return std::nullopt;
    std::vector<double> parts;
    for (const Value& item : value.as_list()) {
        if (!item.is_number()) return std::nullopt;
        parts.push_back(item.as_number());
    }
    return parts;
}

Value vector_value(const std::vector<double>& parts) {
    switch (parts.size()) {
        case 2:
            return Value(Vec2{parts[0], parts[1]});
        case 3:
            return Value(Vec3{parts[0], parts[1], parts[2]});
        case 4:
            return Value(Vec4{parts[0], parts[1], parts[2], parts[3]});
        default: {
            Value::List list;
            for (double p : parts) list.emplace_back(p);
            return Value(std::move(list));
        }
    }
}

bool is_empty_object(const Value& v) {
    return v.is_none() || (v.is_object() && detail::resolve(v.as_object()) == nullptr);
}

std::string kind_of(const Value& v) {
    if (const auto parts = as_vector(v); parts && parts->size() >= 2 && parts->size() <= 4)
        return "a " + std::to_string(parts->size()) + "-vector";
    return v.kind_name();
}

std::string names_of_members(const ClassInfo& type) {
    std::string names;
    for (const ClassInfo* c = &type; c != nullptr; c = c->base) {
        for (const FieldInfo& f : c->fields) names += (names.empty() ? "" : ", ") + f.name;
        for (const PropertyInfo& p : c->properties) names += (names.empty() ? "" : ", ") + p.name;
    }
    return names;
}

std::vector<std::string> member_list(const ClassInfo& type) {
    std::vector<std::string> names;
    for (const ClassInfo* c = &type; c != nullptr; c = c->base) {
        for (const FieldInfo& f : c->fields) names.push_back(f.name);
        for (const PropertyInfo& p : c->properties) names.push_back(p.name);
    }
    return names;
}

/// Reads data as a script sees it: enumerations by name, lists item by item (records inside lists
/// read as none: name one of their fields instead).
Value read_data(const void* data, const TypeDesc& type) {
    switch (type.kind) {
        case ValueKind::Enum: {
            const Value raw = detail::read_value(data, type);
            const std::string_view name = type.enum_name(static_cast<std::int32_t>(raw.as_int()));
            return name.empty() ? raw : Value(std::string(name));
        }
        case ValueKind::List: {
            Value::List items;
            const std::size_t n = type.list_size(data);
            for (std::size_t i = 0; i < n; ++i)
                items.push_back(read_data(type.list_at(const_cast<void*>(data), i), *type.element));
            return Value(std::move(items));
        }
        default:
            return detail::read_value(data, type);
    }
}

template <class T>
T* find_on(SceneObject& object) {
    return object.get_component<T>();
}

}  // namespace

Session::Session(World& world, HeadlessDriver& driver, std::string file, std::ostream& out, bool trace)
    : m_world(world),
      m_driver(driver),
      m_file(std::move(file)),
      m_out(out),
      m_trace(trace),
      m_last_scale(world.time_scale()) {
    m_log_sink = m_world.log().attach([this](const LogLine& line) {
        m_log.push_back(line.text);
        if (!m_trace) return;
        const char* level = line.level == LogLevel::Error     ? "error"
                            : line.level == LogLevel::Warning ? "warning"
                                                              : "log";
        note(std::string(level) + ": " + line.text);
    });
    m_world.on_scene_loaded = [this](const std::string& name) {
        ++m_scene_loads;
        if (m_trace)
            note("scene \"" + name + "\" (build index " + std::to_string(m_world.active_build_index()) + ")");
    };
    m_world.on_time_scale_changed = [this](float scale) {
        if (scale == m_last_scale) return;
        m_last_scale = scale;
        if (m_trace) note("time scale " + show(Value(scale)));
    };
    m_world.on_analytics_event = [this](const std::string& event) {
        if (m_trace) note("analytics event " + event);
    };
}

Session::~Session() {
    m_world.log().detach(m_log_sink);
    m_world.on_scene_loaded = nullptr;
    m_world.on_time_scale_changed = nullptr;
    m_world.on_analytics_event = nullptr;
}

void Session::fail(const std::string& message) const {
    throw ScriptError(m_line, message);
}

void Session::note(const std::string& line) {
    m_out << "  " << line << "\n";
}

void Session::run(const Script& script) {
    for (const Command& command : script.commands) {
        m_line = command.line;
        if (m_trace) m_out << m_file << ":" << command.line << ": " << command.text << "\n";
        try {
            execute(command);
        } catch (const ScriptError&) {
            throw;
        } catch (const std::exception& error) {
            // The engine refused something the script asked for; the script cannot go on past it.
            fail(error.what());
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// References.

Target Session::resolve(const Reference& reference) {
    Target target = resolve_root(reference);
    for (const Step& s : reference.steps) target = step(target, s);
    return target;
}

Target Session::resolve_root(const Reference& ref) {
    Target target;
    target.text = ref.root_text;
    using Root = Reference::Root;
    switch (ref.root) {
        case Root::Type: {
            int seen = 0;
            Component* found = nullptr;
            m_world.walk(
                [&](SceneObject& o) {
                    for (const auto& c : o.components()) {
                        if (!c->alive() || !c->class_info().derives_from(*ref.type)) continue;
                        if (seen++ == ref.ordinal) {
                            found = c.get();
                            return false;
                        }
                    }
                    return true;
                },
                false);
            if (found == nullptr)
                fail(seen == 0 ? "no " + ref.name + " in the loaded scenes (" + ref.root_text + ")"
                               : ref.root_text + ": there " +
                                     (seen == 1 ? "is only 1 " : "are only " + std::to_string(seen) + " ") +
                                     ref.name + " in the loaded scenes (counting from #0)");
            target.value = Value(found->handle());
            return target;
        }
        case Root::Path: {
            if (SceneObject* o = m_world.find_path(ref.name)) {
                target.value = Value(o->handle());
                return target;
            }
            // Name the first part of the path that is missing.
            std::string known;
            std::string_view rest = std::string_view(ref.name).substr(1);
            while (!rest.empty()) {
                const auto slash = rest.find('/');
                const std::string part(rest.substr(0, slash));
                if (m_world.find_path(known + "/" + part) == nullptr)
                    fail("no object at " + ref.name +
                         (known.empty() ? " (no root object named '" + part + "')"
                                        : " (" + known + " has no child '" + part + "')"));
                known += "/" + part;
                rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
            }
            fail("no object at " + ref.name);
        }
        case Root::Tag: {
            int seen = 0;
            SceneObject* found = nullptr;
            m_world.walk(
                [&](SceneObject& o) {
                    if (o.compare_tag(ref.name) && seen++ == ref.ordinal) {
                        found = &o;
                        return false;
                    }
                    return true;
                },
                true);
            if (found == nullptr)
                fail(seen == 0 ? "no active object with tag '" + ref.name + "' (" + ref.root_text + ")"
                               : ref.root_text + ": only " + std::to_string(seen) +
                                     " active object(s) with tag '" + ref.name + "' (counting from #0)");
            target.value = Value(found->handle());
            return target;
        }
        case Root::Name: {
            SceneObject* found = nullptr;
            m_world.walk(
                [&](SceneObject& o) {
                    if (o.name() != ref.name) return true;
                    found = &o;
                    return false;
                },
                false);
            if (found == nullptr) fail("no object named '" + ref.name + "' in the loaded scenes");
            target.value = Value(found->handle());
            return target;
        }
        case Root::Resource: {
            const std::size_t lines = m_log.size();
            Object* resource = m_world.content().load_resource(ref.name);
            if (resource == nullptr)
                fail("resource '" + ref.name + "' could not be loaded" +
                     (m_log.size() > lines ? ": " + m_log.back() : ""));
            target.value = Value(resource->handle());
            return target;
        }
        case Root::Static:
            target.kind = Target::Kind::Class;
            target.type_class = ref.type;
            return target;
        case Root::Variable:
            target.value = m_values.at(ref.name);
            return target;
    }
    fail("unreadable reference");
}

Target Session::step(const Target& from, const Step& s) {
    if (from.kind == Target::Kind::Class && s.kind != Step::Kind::Member)
        fail("expected static:" + from.type_class->name + ".name, got '" + from.text + s.text + "'");
    switch (s.kind) {
        case Step::Kind::Member:
            return member(from, s);
        case Step::Kind::Index:
            return index(from, s);
        case Step::Kind::Child: {
            SceneObject& object = scene_object_of(object_of(from), from.text);
            Target target;
            target.text = from.text + s.text;
            for (SceneObject* child : object.children())
                if (child->name() == s.name) {
                    target.value = Value(child->handle());
                    return target;
                }
            std::vector<std::string> names;
            for (SceneObject* child : object.children()) names.push_back(child->name());
            fail(from.text + " has no child '" + s.name + "'" + suggestion(s.name, names));
        }
        case Step::Kind::Component: {
            SceneObject& object = scene_object_of(object_of(from), from.text);
            Target target;
            target.text = from.text + s.text;
            int seen = 0;
            for (const auto& c : object.components())
                if (c->alive() && c->class_info().derives_from(*s.type) && seen++ == s.ordinal) {
                    target.value = Value(c->handle());
                    return target;
                }
            fail(seen == 0 ? from.text + " has no " + s.name + " component"
                           : from.text + " has only " + std::to_string(seen) + " " + s.name +
                                 " component(s) (counting from #0)");
        }
    }
    fail("unreadable reference");
}

Target Session::member(const Target& from, const Step& s) {
    Target target;
    target.text = from.text + s.text;
    const std::string& name = s.name;

    if (from.kind == Target::Kind::Class) {
        const ClassInfo& type = *from.type_class;
        if (const StaticFieldInfo* f = type.find_static_field(name)) {
            target.kind = Target::Kind::Data;
            target.data = f->address;
            target.type = f->type;
            return target;
        }
        if (const OperationInfo* getter = type.find_static_operation("get:" + name, 0)) {
            try {
                target.value = getter->call(nullptr, {});
            } catch (const std::exception& error) {
                fail("reading " + target.text + " failed: " + error.what());
            }
            return target;
        }
        for (const ClassInfo* c = &type; c != nullptr; c = c->base)
            for (const OperationInfo& op : c->static_operations)
                if (op.name == name) fail(target.text + " is a class-wide operation: run it with call");
        std::vector<std::string> names;
        for (const StaticFieldInfo& f : type.static_fields) names.push_back(f.name);
        for (const OperationInfo& op : type.static_operations)
            if (op.name.starts_with("get:")) names.push_back(op.name.substr(4));
        fail(type.name + " has no class-wide field '" + name + "'" + suggestion(name, names));
    }

    // A record inside a component (or inside a list of records).
    if (from.kind == Target::Kind::Data && from.type->kind == ValueKind::Record) {
        const ClassInfo& record = *from.type->record;
        if (const FieldInfo* f = record.find_field(name)) {
            target.kind = Target::Kind::Data;
            target.data = f->address(from.data);
            target.type = f->type;
            target.owner = from.owner;
            return target;
        }
        if (const PropertyInfo* p = record.find_property(name)) {
            target.kind = Target::Kind::Property;
            target.property = p;
            target.type = p->type;
            target.self = from.data;
            target.owner = from.owner;
            return target;
        }
        fail(record.name + " has no field '" + name + "'" + suggestion(name, member_list(record)));
    }

    Object& object = object_of(from);
    if (auto* o = dynamic_cast<SceneObject*>(&object)) {
        if (name == "name") {
            target.value = Value(o->name());
            return target;
        }
        if (name == "parent") {
            target.value = o->parent() != nullptr ? Value(o->parent()->handle()) : Value(Handle{});
            return target;
        }
        std::string hint;
        for (const auto& c : o->components())
            if (c->class_info().find_field(name) != nullptr ||
                c->class_info().find_property(name) != nullptr) {
                hint = " (its " + c->class_info().name + " has one: " + from.text + ":" +
                       c->class_info().name + "." + name + ")";
                break;
            }
        fail(from.text + " is a scene object: it has .name, .parent, /Child and :Type, not '." + name + "'" +
             hint);
    }
    if (auto* t = dynamic_cast<Transform*>(&object)) {
        if (name == "object") {
            target.value = Value(t->object().handle());
            return target;
        }
        fail(from.text + " is a transform: it has .object, not '." + name + "'");
    }
    const ClassInfo* type = detail::class_of(object);
    if (type == nullptr || type->self == nullptr) fail(from.text + " has no fields");
    auto* component = dynamic_cast<Component*>(&object);
    void* self = type->self(&object);
    if (const FieldInfo* f = type->find_field(name)) {
        target.kind = Target::Kind::Data;
        target.data = f->address(self);
        target.type = f->type;
        target.owner = component;
        return target;
    }
    if (const PropertyInfo* p = type->find_property(name)) {
        target.kind = Target::Kind::Property;
        target.property = p;
        target.type = p->type;
        target.self = self;
        target.owner = component;
        return target;
    }
    if (component != nullptr && name == "object") {
        target.value = Value(component->object().handle());
        return target;
    }
    if (type->find_operation(name) != nullptr ||
        std::any_of(type->operations.begin(), type->operations.end(),
                    [&](const OperationInfo& op) { return op.name == name; }))
        fail(target.text + " is an operation: run it with call");
    fail(type->name + " has no field '" + name + "'" + suggestion(name, member_list(*type)));
}

Target Session::index(const Target& from, const Step& s) {
    const std::int64_t i = eval_int(*s.index, "a whole-number list index");
    Target target;
    target.text = from.text + s.text;
    if (from.kind == Target::Kind::Data && from.type->kind == ValueKind::List) {
        const std::size_t size = from.type->list_size(from.data);
        if (i < 0 || static_cast<std::size_t>(i) >= size)
            fail(target.text + ": index " + std::to_string(i) + " is out of range (" + from.text + " has " +
                 std::to_string(size) + (size == 1 ? " item)" : " items)"));
        target.kind = Target::Kind::Data;
        target.data = from.type->list_at(from.data, static_cast<std::size_t>(i));
        target.type = from.type->element;
        target.owner = from.owner;
        return target;
    }
    const Value list = read(from);
    if (!list.is_list()) fail(from.text + " is " + kind_of(list) + ", not a list");
    const auto& items = list.as_list();
    if (i < 0 || static_cast<std::size_t>(i) >= items.size())
        fail(target.text + ": index " + std::to_string(i) + " is out of range (" + from.text + " has " +
             std::to_string(items.size()) + (items.size() == 1 ? " item)" : " items)"));
    target.value = items[static_cast<std::size_t>(i)];
    return target;
}

Value Session::read(const Target& target) {
    switch (target.kind) {
        case Target::Kind::Value:
            return target.value;
        case Target::Kind::Data:
            if (target.type->kind == ValueKind::Record)
                fail(target.text + " is a record (" + target.type->record->name +
                     "): name one of its fields (" + names_of_members(*target.type->record) + ")");
            if (target.type->kind == ValueKind::Listener)
                fail(target.text + " is a listener, which scripts cannot read");
            return read_data(target.data, *target.type);
        case Target::Kind::Property:
            try {
                return target.property->get(target.self);
            } catch (const std::exception& error) {
                fail("reading " + target.text + " failed: " + error.what());
            }
        case Target::Kind::Class:
            fail("expected static:" + target.type_class->name + ".name: name a class-wide field");
    }
    return {};
}

void Session::write(const Target& target, const Value& value) {
    switch (target.kind) {
        case Target::Kind::Data:
            if (target.type->kind == ValueKind::Record)
                fail(target.text + " is a record (" + target.type->record->name +
                     "): set its fields one by one (" + names_of_members(*target.type->record) + ")");
            if (!detail::assign_value(target.data, *target.type, value))
                fail(target.text + " takes " + detail::describe(*target.type) + ", got " + show(value));
            return;
        case Target::Kind::Property: {
            if (!target.property->set) fail(target.text + " is read-only");
            bool fits = true;
            try {
                fits = target.property->set(target.self, value);
            } catch (const ValueError&) {
                fits = false;
            } catch (const std::exception& error) {
                // The setter is game code: its errors are the game's, logged as the engine logs them.
                m_world.report_error(target.owner, "set " + target.property->name, error.what());
            }
            if (!fits)
                fail(target.text + " takes " + detail::describe(*target.type) + ", got " + show(value));
            return;
        }
        case Target::Kind::Value:
        case Target::Kind::Class:
            fail(target.text + " cannot be set: name a field or property");
    }
}

Object& Session::object_of(const Target& target) {
    return object_of(read(target), target.text);
}

Object& Session::object_of(const Value& value, const std::string& text) {
    if (!value.is_object()) fail(text + " is " + kind_of(value) + " (" + show(value) + "), not an object");
    Object* object = detail::resolve(value.as_object());
    if (object == nullptr) fail(text + " is none (an empty reference, or its object is gone)");
    return *object;
}

SceneObject& Session::scene_object_of(Object& object, const std::string& text) {
    if (auto* o = dynamic_cast<SceneObject*>(&object)) return *o;
    if (auto* c = dynamic_cast<Component*>(&object)) return c->object();
    if (auto* t = dynamic_cast<Transform*>(&object)) return t->object();
    fail(text + " is " + show(Value(object.handle())) + ", not a scene object");
}

// ---------------------------------------------------------------------------------------------------
// Expressions.

Value Session::eval(const Expr& expr) {
    switch (expr.kind) {
        case Expr::Kind::Literal:
            return expr.literal;
        case Expr::Kind::List: {
            Value::List items;
            for (const ExprPtr& item : expr.items) items.push_back(eval(*item));
            return Value(std::move(items));
        }
        case Expr::Kind::Reference:
            return read(resolve(expr.reference));
        case Expr::Kind::Add:
        case Expr::Kind::Subtract: {
            const bool add = expr.kind == Expr::Kind::Add;
            const Value a = eval(*expr.items[0]);
            const Value b = eval(*expr.items[1]);
            if (a.is_int() && b.is_int()) {
                std::int64_t result = 0;
                if (add ? __builtin_add_overflow(a.as_int(), b.as_int(), &result)
                        : __builtin_sub_overflow(a.as_int(), b.as_int(), &result))
                    fail(expr.text + " is beyond the range of whole numbers");
                return Value(result);
            }
            if (a.is_number() && b.is_number())
                return Value(add ? a.as_number() + b.as_number() : a.as_number() - b.as_number());
            if (add && a.is_string() && b.is_string()) return Value(a.as_string() + b.as_string());
            const auto va = as_vector(a);
            const auto vb = as_vector(b);
            if (va && vb && va->size() == vb->size()) {
                std::vector<double> parts(va->size());
                for (std::size_t i = 0; i < parts.size(); ++i)
                    parts[i] = add ? (*va)[i] + (*vb)[i] : (*va)[i] - (*vb)[i];
                return vector_value(parts);
            }
            fail(std::string("cannot ") + (add ? "add " : "subtract ") + kind_of(b) +
                 (add ? " to " : " from ") + kind_of(a) + " in " + expr.text);
        }
        case Expr::Kind::Function:
            return eval_function(expr);
    }
    return {};
}

Value Session::eval_function(const Expr& expr) {
    const Expr* operand = expr.items.empty() ? nullptr : expr.items[0].get();
    switch (expr.function) {
        case Function::Active:
            return Value(eval_scene_object(*operand).active_in_hierarchy());
        case Function::Enabled: {
            Object& object = eval_object(*operand);
            auto* component = dynamic_cast<Component*>(&object);
            if (component == nullptr)
                fail("enabled takes a component (OBJ:Type), got " + show(Value(object.handle())));
            return Value(component->enabled());
        }
        case Function::Interactable: {
            Object& object = eval_object(*operand);
            if (auto* b = dynamic_cast<Button*>(&object)) return Value(b->interactable);
            if (auto* s = dynamic_cast<Slider*>(&object)) return Value(s->interactable);
            if (auto* t = dynamic_cast<Toggle*>(&object)) return Value(t->interactable);
            SceneObject& o = scene_object_of(object, operand->text);
            if (auto* b = find_on<Button>(o)) return Value(b->interactable);
            if (auto* s = find_on<Slider>(o)) return Value(s->interactable);
            if (auto* t = find_on<Toggle>(o)) return Value(t->interactable);
            fail(operand->text + " has no Button, Slider or Toggle");
        }
        case Function::Text: {
            Object& object = eval_object(*operand);
            if (auto* label = dynamic_cast<Text*>(&object)) return Value(label->text);
            if (auto* label = scene_object_of(object, operand->text).get_component_in_children<Text>(true))
                return Value(label->text);
            fail(operand->text + " has no Text label on it or below it");
        }
        case Function::Fill: {
            Object& object = eval_object(*operand);
            if (auto* image = dynamic_cast<Image*>(&object)) return Value(image->fill_amount());
            if (auto* image = scene_object_of(object, operand->text).get_component_in_children<Image>(true))
                return Value(image->fill_amount());
            fail(operand->text + " has no Image on it or below it");
        }
        case Function::Position:
            return Value(eval_scene_object(*operand).transform().position());
        case Function::Len: {
            const Value list = eval(*operand);
            if (!list.is_list()) fail("len takes a list, got " + kind_of(list) + " (" + operand->text + ")");
            return Value(static_cast<std::int64_t>(list.as_list().size()));
        }
        case Function::SaveInt:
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
            return Value(m_log.empty() ? std::string() : m_log.back());
        case Function::LogCount: {
            const std::string text = eval_text(*operand, "the text to count");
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
            return Value(static_cast<std::int64_t>(std::count(events.begin(), events.end(), name)));
        }
        case Function::ShaderGlobal: {
            const std::string name = eval_text(*operand, "a shader value name");
            const auto it = m_world.shader_values.find(name);
            if (it == m_world.shader_values.end()) fail("no global shader value '" + name + "' has been set");
            const World::ShaderValue& v = it->second;
            switch (v.type) {
                case World::ShaderValue::Type::Float:
                    return Value(v.number);
                case World::ShaderValue::Type::Vector:
                    return Value(v.vector);
                case World::ShaderValue::Type::Matrix: {
                    Value::List items;
                    for (int column = 0; column < 4; ++column)
                        for (int row = 0; row < 4; ++row) items.emplace_back(v.matrix[column][row]);
                    return Value(std::move(items));
                }
            }
            return {};
        }
        case Function::QuitRequested:
            return Value(m_world.quit_requested());
        case Function::OpenedLink: {
            const auto& links = m_world.opened_links();
            return Value(links.empty() ? std::string() : links.back());
        }
    }
    return {};
}

std::int64_t Session::eval_int(const Expr& expr, const std::string& what) {
    const Value v = eval(expr);
    if (v.is_int()) return v.as_int();
    if (v.is_float() && v.as_number() == std::floor(v.as_number()) && std::fabs(v.as_number()) < 9e15)
        return static_cast<std::int64_t>(v.as_number());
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

Vec3 Session::eval_vector(const Command& command, std::size_t first) {
    static const char* axes[] = {"a number for x", "a number for y", "a number for z"};
    Vec3 v{0.0f};
    for (int i = 0; i < 3; ++i)
        v[i] = eval_float(*command.args[first + static_cast<std::size_t>(i)], axes[i]);
    return v;
}

// ---------------------------------------------------------------------------------------------------
// Commands.

void Session::execute(const Command& command) {
    using K = Command::Kind;
    switch (command.kind) {
        case K::Seed: {
            const std::int64_t seed = eval_int(*command.args[0], "a whole-number seed");
            if (seed < 0) fail("expected a seed of 0 or more, got " + std::to_string(seed));
            m_world.reseed(static_cast<std::uint64_t>(seed));
            return;
        }
        case K::Dt: {
            const float dt = eval_float(*command.args[0], "a frame time in seconds");
            if (!(dt > 0.0f)) fail("expected a frame time above 0 seconds, got " + show(Value(dt)));
            m_driver.set_frame_time(dt);
            return;
        }
        case K::SaveInt: {
            const std::int64_t value = eval_int(*command.args[0], "a whole number to save");
            if (value < std::numeric_limits<std::int32_t>::min() ||
                value > std::numeric_limits<std::int32_t>::max())
                fail("expected a 32-bit whole number to save, got " + std::to_string(value));
            m_world.store().set_int(command.name, static_cast<std::int32_t>(value));
            return;
        }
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
            if (frames < 0) fail("expected 0 or more frames, got " + std::to_string(frames));
            m_driver.run_frames(static_cast<long>(frames));
            return;
        }
        case K::Seconds: {
            const double seconds = eval_number(*command.args[0], "a number of seconds");
            if (seconds < 0.0) fail("expected 0 or more seconds, got " + show(Value(seconds)));
            m_driver.run_seconds(seconds);
            return;
        }
        case K::Call:
            call(command);
            return;
        case K::Let:
            m_values[command.name] = eval(*command.args[0]);
            return;
        case K::Click:
            click(command);
            return;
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
        case K::Trigger:
            trigger(command, World::TriggerPhase::Enter);
            return;
        case K::TriggerStay:
            trigger(command, World::TriggerPhase::Stay);
            return;
        case K::TriggerExit:
            trigger(command, World::TriggerPhase::Exit);
            return;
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
    }
}

void Session::patch(const Command& command) {
    const Value value = eval(*command.args[0]);
    // Try the value on a scratch instance, so that a value that does not fit stops the script here
    // instead of being dropped when the patch is applied. A base class that content cannot create
    // (Collider) is tried on a class derived from it.
    const ClassInfo* concrete = command.type->create != nullptr ? command.type : nullptr;
    for (const ClassInfo* c : TypeRegistry::instance().classes())
        if (concrete == nullptr && c->kind == ClassKind::Component && c->create != nullptr &&
            c->derives_from(*command.type))
            concrete = c;
    if (concrete == nullptr)
        fail("no component type derives from " + command.type->name + ": there is nothing to patch");
    const std::unique_ptr<Object> scratch(concrete->create());
    if (!detail::assign_value(command.field->address(concrete->self(scratch.get())), *command.field->type,
                              value))
        fail(command.type->name + "." + command.field->name + " takes " +
             detail::describe(*command.field->type) + ", got " + show(value));
    m_world.add_patch({command.type, command.field, value});
}

void Session::load(const Command& command) {
    const auto& build = m_world.content().build_list();
    std::uint64_t id = 0;
    std::string wanted = command.name;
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
            fail("scene '" + command.name + "' is not in the build list (content/build.json)" +
                 suggestion(command.name, names));
        }
        id = m_world.request_scene_load(command.name);
    }
    const int loads = m_scene_loads;
    const std::size_t lines = m_log.size();
    // The load is applied at the end of the next frame.
    while (!m_world.scene_load_done(id)) m_driver.step();
    if (m_scene_loads == loads)
        fail("scene '" + wanted + "' could not be loaded" +
             (m_log.size() > lines ? ": " + m_log.back() : ""));
    if (m_world.active_scene_name() != wanted)
        fail("scene '" + wanted + "' was replaced by '" + m_world.active_scene_name() +
             "', loaded in the same frame");
}

void Session::call(const Command& command) {
    std::vector<Value> args;
    for (const ExprPtr& arg : command.args) args.push_back(eval(*arg));
    const int arity = static_cast<int>(args.size());
    const Target target = resolve(command.target);
    const std::string where = target.text + "." + command.name;

    const auto arity_message = [&](const std::vector<OperationInfo>& ops) -> std::string {
        std::string counts;
        for (const OperationInfo& op : ops)
            if (op.name == command.name)
                counts += (counts.empty() ? "" : " or ") + std::to_string(op.parameters.size());
        if (counts.empty()) return {};
        return where + " takes " + counts + " argument(s), got " + std::to_string(arity);
    };
    const auto keep = [&](Value result) {
        if (!command.keep_as.empty()) m_values[command.keep_as] = std::move(result);
    };

    if (target.kind == Target::Kind::Class) {
        const ClassInfo& type = *target.type_class;
        const OperationInfo* op = type.find_static_operation(command.name, arity);
        if (op == nullptr) {
            for (const ClassInfo* c = &type; c != nullptr; c = c->base)
                if (std::string message = arity_message(c->static_operations); !message.empty())
                    fail(message);
            std::vector<std::string> names;
            for (const OperationInfo& o : type.static_operations)
                if (!o.name.starts_with("get:")) names.push_back(o.name);
            fail(type.name + " has no class-wide operation '" + command.name + "'" +
                 suggestion(command.name, names));
        }
        try {
            keep(op->call(nullptr, args));
        } catch (const ValueError& error) {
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
    std::string path = command.name;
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
    if (original == nullptr) fail("content/" + path + " is not an object template");
    const Vec3 position = eval_vector(command, 0);
    SceneObject& copy = m_world.spawn(original->root(), &position, nullptr, nullptr);
    if (!command.keep_as.empty()) m_values[command.keep_as] = Value(copy.handle());
}

void Session::click(const Command& command) {
    Object& object = eval_object(*command.args[0]);
    auto* button = dynamic_cast<Button*>(&object);
    if (button == nullptr) button = find_on<Button>(scene_object_of(object, command.args[0]->text));
    if (button == nullptr) fail(command.args[0]->text + " has no Button");
    bool clicked = false;
    m_world.guarded(button, "click", [&] { clicked = button->click(); });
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
            if (collider->is_trigger && trigger == nullptr) trigger = collider;
        }
        const auto children = o->children();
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
    const Vec3 towards_b = glm::length(offset) > 1e-6f ? glm::normalize(offset) : Vec3{0.0f, 0.0f, 1.0f};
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
    if (volume == nullptr || !volume->is_trigger)
        fail(command.args[0]->text +
             " has no trigger collider (a collider with is_trigger) on it or below it");
    if (other == nullptr) fail(command.args[1]->text + " has no collider on it or below it");
    if (volume == other)
        fail("trigger needs two different colliders, got " + command.args[0]->text + " twice");
    const Ref<Collider> rv(volume), ro(other);
    const auto present = [&] { return rv && ro; };
    deliver_to_party(volume->object(), &volume->reported_object(), present,
                     [&](SceneObject& receiver) { m_world.deliver_trigger(receiver, *other, phase); });
    if (!present()) return;  // the first party's handlers destroyed one of them
    deliver_to_party(other->object(), &other->reported_object(), present,
                     [&](SceneObject& receiver) { m_world.deliver_trigger(receiver, *volume, phase); });
}

void Session::expect(const Command& command) {
    const Expr& left = *command.args[0];
    const Expr& right = *command.args[1];
    const Value a = eval(left);
    const Value b = eval(right);
    const std::string& op = command.name;

    bool holds = false;
    if (op == "==" || op == "!=") {
        // Equality of two values; kinds that cannot be compared stop the script.
        const std::function<bool(const Value&, const Value&)> equal = [&](const Value& x,
                                                                          const Value& y) -> bool {
            if (x.is_none() || y.is_none() || (x.is_object() && y.is_object())) {
                if (is_empty_object(x) || is_empty_object(y)) return is_empty_object(x) && is_empty_object(y);
                return detail::resolve(x.as_object()) == detail::resolve(y.as_object());
            }
            if (x.is_int() && y.is_int()) return x.as_int() == y.as_int();
            if (x.is_number() && y.is_number()) return approx(x.as_number(), y.as_number());
            if (x.is_bool() && y.is_bool()) return x.as_bool() == y.as_bool();
            if (x.is_string() && y.is_string()) return x.as_string() == y.as_string();
            const auto vx = as_vector(x);
            const auto vy = as_vector(y);
            if (vx && vy) {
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
        holds = equal(a, b) == (op == "==");
    } else {
        if (!a.is_number() || !b.is_number())
            fail(op + " compares numbers, got " + kind_of(a) + " (" + show(a) + ") and " + kind_of(b) + " (" +
                 show(b) + ")");
        const bool exact = a.is_int() && b.is_int();
        const double x = a.as_number();
        const double y = b.as_number();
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
    if (holds) return;
    ++m_failures;
    // The value compared with, and where it came from unless it was written out.
    const std::function<bool(const Expr&)> constant = [&](const Expr& e) {
        return e.kind == Expr::Kind::Literal ||
               (e.kind == Expr::Kind::List &&
                std::all_of(e.items.begin(), e.items.end(), [&](const ExprPtr& i) { return constant(*i); }));
    };
    std::string expected = show(b);
    if (!constant(right)) expected += " (" + right.text + ")";
    m_out << m_file << ":" << command.line << ": expected " << left.text << " " << op << " " << expected
          << ", got " << show(a) << "\n";
}

}  // namespace rw::runtime::script
