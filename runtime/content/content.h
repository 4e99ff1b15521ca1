#pragma once
// Content files: the build list, scenes, templates, resources and assets, all JSON under one folder.
// A wrong file is rejected with its path, the JSON pointer of the offending value and what was
// expected; nothing of it goes live. The format is documented in docs/content.md.

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/engine.h"
#include "runtime/core/content_source.h"

namespace rw::runtime {

class World;

/// A content file that cannot be used: which file, where in it (a JSON pointer) and what was expected.
class ContentError : public std::runtime_error {
public:
    ContentError(std::string file, std::string pointer, std::string message);
    const std::string& file() const { return m_file; }
    const std::string& pointer() const { return m_pointer; }
    const std::string& message() const { return m_message; }

private:
    std::string m_file;
    std::string m_pointer;
    std::string m_message;
};

class FileReader;

class Content final : public ContentSource {
public:
    struct BuildEntry {
        std::string name;
        std::string file;
    };

    /// Reads content/build.json (none when the root is empty). Throws ContentError.
    Content(World& world, std::filesystem::path root);
    ~Content() override;

    const std::filesystem::path& root() const { return m_root; }
    const std::vector<BuildEntry>& build_list() const { return m_build; }
    int build_index_of(std::string_view name) const override;
    int scene_count() const override { return static_cast<int>(m_build.size()); }
    const std::string& scene_name(int build_index) const override {
        return m_build.at(static_cast<std::size_t>(build_index)).name;
    }
    Content& library() override { return *this; }

    bool stage_scene(int build_index, std::vector<SceneObject*>& roots) override;
    /// An asset by its path under the content folder; loaded once, then the same object. Throws
    /// ContentError; a path that is wrong or names no file is reported at `referrer`'s `pointer`.
    Asset& load_asset(std::string_view path, const std::string& referrer = {},
                      const std::string& pointer = {});
    /// A resource by name (resources/NAME.json), or null with an error line; a failure is not cached.
    Object* load_resource(std::string_view name) override;
    /// Keeps an asset made at run time alive as long as the world.
    Asset& adopt(std::unique_ptr<Asset> asset);

    /// A loader for one "kind" of asset file. Asset classes registered with TypeRegistry::data_asset load
    /// their reflected fields by default; kinds with their own format register a loader.
    using AssetLoader = std::function<std::unique_ptr<Asset>(const nlohmann::json& file, FileReader& reader)>;
    static void register_asset_kind(std::string kind, AssetLoader loader);
    /// A kind whose file holds the reflected fields of an asset class ("texture" -> Texture).
    static void register_reflected_kind(std::string kind, const ClassInfo& type);

private:
    friend class FileReader;
    /// Builds a scene's objects into the world's staging area and returns its roots. Throws ContentError.
    std::vector<SceneObject*> read_scene(int build_index);

    World& m_world;
    std::filesystem::path m_root;
    std::filesystem::path m_canonical_root;
    std::vector<BuildEntry> m_build;
    std::unordered_map<std::string, std::unique_ptr<Asset>> m_assets;
    std::vector<std::string> m_loading;  // cycle detection
    std::unordered_map<std::string, Object*> m_resources;
    std::vector<std::unique_ptr<Asset>> m_runtime_assets;
};

/// Reads one content file: values, references and object trees, with errors that point into it.
class FileReader {
public:
    FileReader(Content& content, World& world, std::string file);

    const std::string& file() const { return m_file; }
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

    static std::string child_pointer(const std::string& pointer, std::string_view key);
    static std::string child_pointer(const std::string& pointer, std::size_t index);

private:
    void register_paths(SceneObject& object, const std::string& parent_path);
    void read_listener(Listener& listener, const nlohmann::json& value, const std::string& pointer);
    /// Reads a leaf value (for a property) as a Value.
    Value read_leaf(const TypeDesc& type, const nlohmann::json& value, const std::string& pointer);

    Content& m_content;
    World& m_world;
    std::string m_file;
    std::vector<std::pair<std::string, SceneObject*>> m_paths;
    struct PendingFields {
        Component* component;
        const nlohmann::json* values;
        std::string pointer;
    };
    std::vector<PendingFields> m_pending;
};

}  // namespace rw::runtime
