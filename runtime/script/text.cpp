/*
 * Turns script values into the text that messages show, and measures how large and how deep they
 * are. show picks a form by the value's type, writing objects by their scene path and lists by
 * calling itself for each item. kind_of relies on as_vector, so a short list of numbers is named
 * the same way as a real vector. The functions share no state and can be called in any order.
 */
#include "runtime/script/text.h"

#include <algorithm>
#include <cstdio>

#include "platform/engine.h"

namespace rw::runtime::script {

namespace {

// Seven significant digits hide the noise of a float widened to double: 0.1f shows as 0.1, not
// 0.1000000015. Text with a point, an exponent or letters, such as 1e+10 or inf, is left as it is;
// only plain digits get ".0".
std::string show_number(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.7g", v);
    std::string text = buffer;
    // A float reads as one even when it is whole, so 3.0 and the integer 3 look different.
    if (text.find_first_not_of("-0123456789") == std::string::npos) text += ".0";
    return text;
}

std::string path_of(const SceneObject& object) {
    std::string path;
    // Climbs from the object to its root and puts each name in front: "/Play" first, then
    // "/Canvas/Play".
    for (const SceneObject* o = &object; o != nullptr; o = o->parent()) path = "/" + o->name() + path;
    return path;
}

std::string show_object(Handle handle) {
    const Object* object = detail::resolve(handle);
    // Covers empty handles as well as objects that are gone; both show as none.
    if (object == nullptr) return "none";
    if (const auto* o = dynamic_cast<const SceneObject*>(object)) return path_of(*o);
    if (const auto* c = dynamic_cast<const Component*>(object))
        return path_of(c->object()) + ":" + c->class_info().name;
    if (const auto* t = dynamic_cast<const Transform*>(object)) return path_of(t->object()) + " (transform)";
    if (const auto* a = dynamic_cast<const Asset*>(object)) return "asset " + a->name();
    return "an object";
}

template <class V>
std::string show_vector(const V& v, int size) {
    std::string out = "[";
    for (int i = 0; i < size; ++i) out += (i ? ", " : "") + show_number(static_cast<double>(v[i]));
    return out + "]";
}

}  // namespace

std::size_t footprint(const Value& value) {
    std::size_t bytes = sizeof(Value);
    if (value.is_string()) bytes += value.as_string().size();
    // Each item adds its own sizeof(Value) plus its contents, so [1, "ab"] counts three Values and
    // 2 bytes.
    if (value.is_list())
        for (const Value& item : value.as_list()) bytes += footprint(item);
    return bytes;
}

int nesting(const Value& value) {
    if (!value.is_list()) return 0;
    // An empty list still counts as one level. [[1], 2] gives 2: the inner list is 1 and the outer
    // adds one.
    int deepest = 0;
    for (const Value& item : value.as_list()) deepest = std::max(deepest, nesting(item));
    return deepest + 1;
}

std::string clipped(std::string_view written) {
    constexpr std::size_t k_shown = 200;
    if (written.size() <= k_shown) return std::string(written);
    // written[cut] is the first byte dropped. If it continues a UTF-8 character, the cut moves
    // back to where that character starts: a three-byte one at bytes 199 to 201 is left out whole,
    // with cut ending at 199.
    std::size_t cut = k_shown;
    while (cut > 0 && (static_cast<unsigned char>(written[cut]) & 0xC0) == 0x80) --cut;  // not in a character
    return std::string(written.substr(0, cut)) + "...";
}

std::optional<std::vector<double>> as_vector(const Value& value) {
    const auto& data = value.data();
    if (const auto* v = std::get_if<Vec2>(&data)) return std::vector<double>{v->x, v->y};
    if (const auto* v = std::get_if<Vec3>(&data)) return std::vector<double>{v->x, v->y, v->z};
    if (const auto* v = std::get_if<Vec4>(&data)) return std::vector<double>{v->x, v->y, v->z, v->w};
    if (!value.is_list() || value.as_list().empty()) return std::nullopt;
    std::vector<double> parts;
    for (const Value& item : value.as_list()) {
        // A single item that is not a number disqualifies the whole list. The length is not
        // limited here; callers that need 2 to 4 parts check it themselves, as kind_of does.
        if (!item.is_number()) return std::nullopt;
        parts.push_back(item.as_number());
    }
    return parts;
}

std::string kind_of(const Value& v) {
    if (const auto parts = as_vector(v); parts && parts->size() >= 2 && parts->size() <= 4)
        return "a " + std::to_string(parts->size()) + "-vector";
    return v.kind_name();
}

std::string show(const Value& value) {
    const auto& data = value.data();
    if (value.is_none()) return "none";
    if (value.is_bool()) return value.as_bool() ? "true" : "false";
    if (value.is_int()) return std::to_string(value.as_int());
    if (value.is_float()) return show_number(value.as_number());
    if (value.is_string()) return Value(value.as_string()).to_string();
    if (value.is_object()) return show_object(value.as_object());
    if (const auto* v = std::get_if<Vec2>(&data)) return show_vector(*v, 2);
    if (const auto* v = std::get_if<Vec3>(&data)) return show_vector(*v, 3);
    if (const auto* v = std::get_if<Vec4>(&data)) return show_vector(*v, 4);
    // Whatever reaches this point is taken to be a list, so a new kind of value needs its own test
    // above.
    std::string out = "[";
    const auto& list = value.as_list();
    for (std::size_t i = 0; i < list.size(); ++i) out += (i ? ", " : "") + show(list[i]);
    return out + "]";
}

}  // namespace rw::runtime::script
