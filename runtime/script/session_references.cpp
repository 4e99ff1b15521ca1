// Scenario scripts: resolving references (roots, then steps) to what they name, and reading and
// writing what they name.

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "runtime/content/content.h"
#include "runtime/core/values.h"
#include "runtime/script/session.h"
#include "runtime/script/text.h"

namespace rw::runtime::script {

namespace {

// Collects fields, then properties, of the class itself before moving to its base, so derived
// names come first. The separator is added only once something is in the string, giving "x, y"
// without a leading comma. read and write put the result in their messages about records.
std::string names_of_members(const ClassInfo& type) {
    std::string names;
    for (const ClassInfo* c = &type; c != nullptr; c = c->base) {
        for (const FieldInfo& f : c->fields) names += (names.empty() ? "" : ", ") + f.name;
        for (const PropertyInfo& p : c->properties) names += (names.empty() ? "" : ", ") + p.name;
    }
    return names;
}

// Same walk and order as names_of_members, but as separate strings, because suggestion compares
// the misspelt name with each candidate.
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
            // A number that matches no enumerator has an empty name. The raw number is returned
            // then, so the script still sees what is stored.
            const std::string_view name = type.enum_name(static_cast<std::int32_t>(raw.as_int()));
            return name.empty() ? raw : Value(std::string(name));
        }
        case ValueKind::List: {
            Value::List items;
            const std::size_t n = type.list_size(data);
            // Each item is read through read_data again, so a list of enumerations gives names and
            // a list of lists gives nested lists. The const_cast is there because list_at takes a
            // mutable pointer; nothing is written through it here.
            for (std::size_t i = 0; i < n; ++i)
                items.push_back(read_data(type.list_at(const_cast<void*>(data), i), *type.element));
            return Value(std::move(items));
        }
        default:
            return detail::read_value(data, type);
    }
}

}  // namespace

// Steps apply from left to right, each one starting from the target the previous one produced and
// adding its own text, so a failure names the part of the reference it reached. A Data target
// holds a raw address inside an object or list. Use it before running anything that could destroy
// the object or resize the list, and resolve the reference again afterwards.
Target Session::resolve(const Reference& reference) {
    Target target = resolve_root(reference);
    for (const Step& s : reference.steps) target = step(target, s);
    return target;
}

// Finds the object, class or kept value that a reference starts from. Apart from Static, every
// root ends as a plain value target, mostly an object handle. The code after each fail call relies
// on fail not returning, since it goes on to use the pointer that was just tested.
Target Session::resolve_root(const Reference& ref) {
    Target target;
    target.text = ref.root_text;
    using Root = Reference::Root;
    switch (ref.root) {
        case Root::Type: {
            // seen counts matches across all visited objects and ordinal counts from 0. With
            // ordinal 2 and two matches, seen goes from 0 to 2 without equalling the ordinal at a
            // test, found stays null, and the message says there are only 2.
            int seen = 0;
            Component* found = nullptr;
            m_world.walk(
                [&](SceneObject& o) {
                    for (const auto& c : o.components()) {
                        // Components that are no longer alive are left out of the count, and a
                        // derived class counts as a match for its base. Both affect which
                        // component a given ordinal means.
                        if (!c->alive() || !c->class_info().derives_from(*ref.type)) continue;
                        if (seen++ == ref.ordinal) {
                            found = c.get();
                            // Returning false ends the walk at the match; true moves on to the
                            // next object.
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
            // The whole path is tried first. The part-by-part search below runs only after that
            // has failed, to build a useful message.
            if (SceneObject* o = m_world.find_path(ref.name)) {
                target.value = Value(o->handle());
                return target;
            }
            // Name the first part of the path that is missing, and the nearest name there is there.
            std::string known;
            // Drops the leading slash, so ref.name must hold at least one character. For
            // "/Canvas/Menu/Play" with no Menu, the first round finds "/Canvas" and stores it in
            // known; the second fails on "Menu" and reports that /Canvas has no child 'Menu'.
            std::string_view rest = std::string_view(ref.name).substr(1);
            while (!rest.empty()) {
                const auto slash = rest.find('/');
                const std::string part(rest.substr(0, slash));
                if (m_world.find_path(known + "/" + part) == nullptr) {
                    std::vector<std::string> names;
                    // An empty known means the missing part is a root, so the candidates come from
                    // both the loaded scenes' roots and the persistent ones.
                    if (known.empty()) {
                        for (const auto* roots : {&m_world.scene_roots(), &m_world.persistent_roots()})
                            for (const SceneObject* root : *roots) names.push_back(root->name());
                    } else {
                        // known was found in an earlier round of this loop, which is why the
                        // result of find_path is used without a null test.
                        for (const SceneObject* child : m_world.find_path(known)->children())
                            names.push_back(child->name());
                    }
                    const std::string closest = closest_name(part, names);
                    fail("no object at " + ref.name +
                         (known.empty() ? " (no root object named '" + part + "'"
                                        : " (" + known + " has no child '" + part + "'") +
                         (closest.empty() ? "" : "; did you mean '" + closest + "'?") + ")");
                }
                known += "/" + part;
                // Without a further slash the rest becomes empty and the loop ends. Adding 1 to
                // npos would wrap to 0 and repeat the same part for ever.
                rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
            }
            // Reached when each part was found by itself although the full path was not, so there
            // is no missing name to point at.
            fail("no object at " + ref.name);
        }
        case Root::Tag: {
            int seen = 0;
            SceneObject* found = nullptr;
            m_world.walk(
                [&](SceneObject& o) {
                    // The tag test comes first, so seen grows only for objects that carry the tag.
                    // Swapping the two conditions would make the ordinal count all visited
                    // objects.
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
                    // Names need not be unique: the first match in walk order wins, and this root
                    // has no ordinal to pick another.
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
            // The log length before loading shows whether the load itself logged something. If it
            // did, the last line is added to the failure as its cause; without this test an
            // unrelated older line could be quoted.
            const std::size_t lines = m_log.size();
            Object* resource = m_world.content().load_resource(ref.name);
            if (resource == nullptr)
                fail("resource '" + ref.name + "' could not be loaded" +
                     (m_log.size() > lines ? ": " + m_log.back() : ""));
            target.value = Value(resource->handle());
            return target;
        }
        case Root::Static:
            // No object is involved here. The target carries just the class, and step accepts
            // nothing but a member name after it.
            target.kind = Target::Kind::Class;
            target.type_class = ref.type;
            return target;
        case Root::Variable: {
            const auto it = m_values.find(ref.name);
            if (it == m_values.end()) fail("no value named $" + ref.name + " has been kept yet");
            // The kept value is copied into the target, so later steps work on what was stored and
            // not on the place it was first read from.
            target.value = it->second;
            return target;
        }
    }
    fail("unreadable reference");
}

// Applies one step. Member and index steps can go on from plain data, while child and component
// steps first need a live object, which object_of and scene_object_of check.
Target Session::step(const Target& from, const Step& s) {
    if (from.kind == Target::Kind::Class && s.kind != Step::Kind::Member)
        fail("expected static:" + from.type_class->name + ".name, got '" + from.text + s.text + "'");
    switch (s.kind) {
        case Step::Kind::Member:
            return member(from, s);
        case Step::Kind::Index:
            return index(from, s);
        case Step::Kind::Child: {
            // from may name a scene object, a component or a transform; scene_object_of takes each
            // to its scene object, so a child can be looked up from any of them.
            SceneObject& object = scene_object_of(object_of(from), from.text);
            Target target;
            target.text = from.text + s.text;
            // Looks at direct children only, and the first one with the name wins when several
            // share it.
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
            // The count covers this one object's components, unlike the type root, which counts
            // through the loaded scenes. As there, derived classes match and components that are
            // not alive are skipped.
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

// Finds a named member in one of three settings: a class, a record held in memory, or a live
// object. Fields give Data targets and instance properties give Property targets, both of which
// write accepts. Built-in names such as .parent give plain values, which it refuses.
Target Session::member(const Target& from, const Step& s) {
    Target target;
    target.text = from.text + s.text;
    const std::string& name = s.name;

    if (from.kind == Target::Kind::Class) {
        const ClassInfo& type = *from.type_class;
        // A class-wide field has neither an owning component nor a FieldInfo, so write makes no
        // range check for it.
        if (const StaticFieldInfo* f = type.find_static_field(name)) {
            target.kind = Target::Kind::Data;
            target.data = f->address;
            target.type = f->type;
            return target;
        }
        // Class-wide properties are stored as operations named "get:" plus the property name,
        // taking no arguments. The getter runs now and its result becomes a plain value, so such a
        // property can be read but not set through a reference.
        if (const OperationInfo* getter = type.find_static_operation("get:" + name, 0)) {
            try {
                target.value = getter->call(nullptr, {});
            } catch (const std::exception& error) {
                fail("reading " + target.text + " failed: " + error.what());
            }
            return target;
        }
        // Matches by name alone, whatever the number of parameters, so that naming an operation
        // like a field gets advice to call it instead of a spelling suggestion.
        for (const ClassInfo* c = &type; c != nullptr; c = c->base)
            for (const OperationInfo& op : c->static_operations)
                if (op.name == name) fail(target.text + " is a class-wide operation: run it with call");
        std::vector<std::string> names;
        for (const StaticFieldInfo& f : type.static_fields) names.push_back(f.name);
        // Getters are offered under the name a script writes: "get:Instance" loses its first four
        // characters and becomes "Instance".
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
            target.field = f;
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

    // From here on, from must lead to a live object. This reads the target, so if it is a property
    // its getter runs.
    Object& object = object_of(from);
    if (auto* o = dynamic_cast<SceneObject*>(&object)) {
        if (name == "name") {
            target.value = Value(o->name());
            return target;
        }
        if (name == "parent") {
            // A root has no parent and gives an empty handle instead of failing. A script can
            // therefore read .parent of a root, but a further step through it fails in object_of.
            target.value = o->parent() != nullptr ? Value(o->parent()->handle()) : Value(Handle{});
            return target;
        }
        // Scene objects have no script fields of their own, so the message points to the first
        // component that has the name. Asking for /Canvas/Play.label when its Button has label
        // suggests /Canvas/Play:Button.label.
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
    // Null for objects that are not components. Their fields and properties still resolve, with no
    // owner.
    auto* component = dynamic_cast<Component*>(&object);
    // Field and property accessors take an untyped address, and self turns the Object pointer into
    // the one they expect. Passing &object directly could be off where the class has several
    // bases.
    void* self = type->self(&object);
    if (const FieldInfo* f = type->find_field(name)) {
        target.kind = Target::Kind::Data;
        target.data = f->address(self);
        target.type = f->type;
        target.owner = component;
        target.field = f;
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
    // Tested after the class's own fields and properties, so a component that declares a member
    // called object keeps its own meaning.
    if (component != nullptr && name == "object") {
        target.value = Value(component->object().handle());
        return target;
    }
    // The search by name covers operations that find_operation does not return for the name alone,
    // so they too get the advice to use call.
    if (type->find_operation(name) != nullptr ||
        std::any_of(type->operations.begin(), type->operations.end(),
                    [&](const OperationInfo& op) { return op.name == name; }))
        fail(target.text + " is an operation: run it with call");
    fail(type->name + " has no field '" + name + "'" + suggestion(name, member_list(*type)));
}

Target Session::index(const Target& from, const Step& s) {
    // The index expression is evaluated before the list is looked at, so an error in it is
    // reported ahead of any complaint about the list.
    const std::int64_t i = eval_int(*s.index, "a whole-number list index");
    Target target;
    target.text = from.text + s.text;
    // A list in memory is indexed in place: the target points at the item itself, so it can be set
    // or stepped into, even when it is a record. Indexes run from 0 to size - 1; with 3 items, 3
    // and -1 are both refused, and an empty list refuses every index.
    if (from.kind == Target::Kind::Data && from.type->kind == ValueKind::List) {
        const std::size_t size = from.type->list_size(from.data);
        if (i < 0 || static_cast<std::size_t>(i) >= size)
            fail(target.text + ": index " + std::to_string(i) + " is out of range (" + from.text + " has " +
                 std::to_string(size) + (size == 1 ? " item)" : " items)"));
        target.kind = Target::Kind::Data;
        target.data = from.type->list_at(from.data, static_cast<std::size_t>(i));
        target.type = from.type->element;
        target.owner = from.owner;
        target.field = from.field;  // its range holds for each item
        return target;
    }
    // Any other source, such as a property or a kept value, is read into a copy first. The item is
    // then a plain value that write refuses, since changing the copy would not reach the source.
    const Value list = read(from);
    if (!list.is_list()) fail(from.text + " is " + kind_of(list) + ", not a list");
    const auto& items = list.as_list();
    if (i < 0 || static_cast<std::size_t>(i) >= items.size())
        fail(target.text + ": index " + std::to_string(i) + " is out of range (" + from.text + " has " +
             std::to_string(items.size()) + (items.size() == 1 ? " item)" : " items)"));
    target.value = items[static_cast<std::size_t>(i)];
    return target;
}

// Fetches the value at the moment of the call: a Data target is read from memory and a Property
// target runs its getter, so two reads of one target can differ. A Value target returns what was
// captured while resolving.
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
            // A getter that throws ends the read as a script failure, because there is no value to
            // go on with. write treats a throwing setter differently.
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

// Stores a value in a field or through a property setter. A value of the wrong type or range is a
// script failure.
void Session::write(const Target& target, const Value& value) {
    switch (target.kind) {
        case Target::Kind::Data:
            if (target.type->kind == ValueKind::Record)
                fail(target.text + " is a record (" + target.type->record->name +
                     "): set its fields one by one (" + names_of_members(*target.type->record) + ")");
            // The range is checked before assign_value, so an out-of-range value leaves the field
            // untouched. For a list the limits hold for each item, and the message shows the
            // offending value that the check returned.
            if (target.field != nullptr)
                if (const auto bad = detail::out_of_range(*target.field, value))
                    fail(target.text + " takes " + detail::describe_ranged(*target.field) +
                         (value.is_list() ? " each" : "") + ", got " + show(*bad));
            if (!detail::assign_value(target.data, *target.type, value))
                fail(target.text + " takes " + detail::describe(*target.type) + ", got " + show(value));
            return;
        case Target::Kind::Property: {
            // A property without a setter has an empty function here, and calling it would throw.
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
            // An error reported by the handler above leaves fits true, so write returns normally
            // and the script goes on.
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

// Fails in two distinct ways: the value is not an object at all, or it is a handle that no longer
// leads to one. text is the reference as written, used in both messages.
Object& Session::object_of(const Value& value, const std::string& text) {
    if (!value.is_object()) fail(text + " is " + kind_of(value) + " (" + show(value) + "), not an object");
    Object* object = detail::resolve(value.as_object());
    if (object == nullptr) fail(text + " is none (an empty reference, or its object is gone)");
    return *object;
}

// Components and transforms stand for the scene object they belong to. Anything else, such as an
// asset, has no place in a scene and is refused.
SceneObject& Session::scene_object_of(Object& object, const std::string& text) {
    if (auto* o = dynamic_cast<SceneObject*>(&object)) return *o;
    if (auto* c = dynamic_cast<Component*>(&object)) return c->object();
    if (auto* t = dynamic_cast<Transform*>(&object)) return t->object();
    fail(text + " is " + show(Value(object.handle())) + ", not a scene object");
}

}  // namespace rw::runtime::script
