#pragma once
// The reader of one content file: values, references and object trees, with errors that name the file
// and the JSON pointer of the offending value.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/engine.h"

namespace rw::runtime {

class Content;

/// Reads one file; `fail` throws ContentError at a JSON pointer of it. References between objects
/// resolve within the file, so component fields are read once every object of it is built.
class FileReader {
public:
    FileReader(Content& content, std::string file);

    const std::string& file() const { return m_file; }
    Content& content() const { return m_content; }
    [[noreturn]] void fail(const std::string& pointer, const std::string& message) const;

    /// Reads a JSON value into data of a reflected type.
    void read(void* data, const TypeDesc& type, const nlohmann::json& value, const std::string& pointer);
    /// Reads an object's fields (every key but those starting with '$'); unknown keys are errors.
    void read_fields(void* self, const ClassInfo& type, const nlohmann::json& object,
                     const std::string& pointer);
    /// Builds an object tree into `owner`; component fields are read by `finish()`.
    SceneObject& build_object(const nlohmann::json& node, const std::string& pointer, SceneObject* parent,
                              std::vector<std::unique_ptr<SceneObject>>& owner);
    /// Reads the component fields of every object built so far (references can now resolve).
    void finish();
    /// Resolves a reference string to an object of `target`'s class.
    Object& resolve(const std::string& reference, const ClassInfo& target, const std::string& pointer);

    /// The member `key` of a JSON object; fails at `pointer` when it is missing.
    const nlohmann::json& member(const nlohmann::json& object, const char* key,
                                 const std::string& pointer) const;
    /// A JSON value as an error shows it: scalars as written (long strings cut short), others by kind.
    static std::string describe(const nlohmann::json& value);
    static std::string child_pointer(const std::string& pointer, std::string_view key);
    static std::string child_pointer(const std::string& pointer, std::size_t index);

private:
    using Owner = std::vector<std::unique_ptr<SceneObject>>;
    // The steps of build_object, in order.
    /// A template instance: checks its keys, then copies the template's tree into `owner`.
    SceneObject& instantiate(const nlohmann::json& node, const nlohmann::json& from,
                             const std::string& pointer, Owner& owner);
    /// A plain object: checks its keys, then adds an empty object to `owner`.
    SceneObject& new_object(const nlohmann::json& node, const std::string& pointer, Owner& owner);
    /// Name (required unless the object comes from a template), tag and active flag.
    void read_identity(SceneObject& object, const nlohmann::json& node, const std::string& pointer,
                       bool from_template);
    /// The local position, rotation and scale.
    void read_pose(SceneObject& object, const nlohmann::json& node, const std::string& pointer);
    /// Makes `object` the last child of `parent` (when there is one); returns the parent's path in the file.
    std::string attach_to_parent(SceneObject& object, SceneObject* parent);
    /// A template instance's field overrides for the components of its root; read by finish().
    void read_overrides(SceneObject& root, const nlohmann::json& overrides, const std::string& pointer);
    /// Adds the listed components; their fields are read by finish().
    void read_components(SceneObject& object, const nlohmann::json& components, const std::string& pointer);
    void build_children(SceneObject& object, const nlohmann::json& children, const std::string& pointer,
                        Owner& owner);

    void register_paths(SceneObject& object, const std::string& parent_path);
    void read_listener(Listener& listener, const nlohmann::json& value, const std::string& pointer);
    /// Reads a leaf value (for a property) as a Value.
    Value read_leaf(const TypeDesc& type, const nlohmann::json& value, const std::string& pointer);

    Content& m_content;
    std::string m_file;
    std::vector<std::pair<std::string, SceneObject*>> m_paths;
    struct PendingFields {
        Component* component;
        const nlohmann::json* values;
        std::string pointer;
    };
    std::vector<PendingFields> m_pending;
    std::size_t m_depth = 0;    // of the object being built
    std::size_t m_objects = 0;  // built so far, template instances' trees counted in full
};

}  // namespace rw::runtime
