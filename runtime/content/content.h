#pragma once
// Content files: the build list, scenes, templates, resources and assets, all JSON under one folder.
// A wrong file is rejected with its path, the JSON pointer of the offending value and what was
// expected; nothing of it goes live. The format is documented in docs/content.md.

#include <cstdint>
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
#include "runtime/content/file_reader.h"
#include "runtime/core/content_source.h"

namespace rw::runtime {

class World;

/// Objects nest at most this deep in a scene or template (a template instance counts with its own tree).
inline constexpr std::size_t k_max_object_depth = 1000;
/// Content files refer to one another (a scene to a template, that to a material, ...) at most this deep.
inline constexpr std::size_t k_max_file_depth = 64;
/// A scene or template holds at most this many objects, the trees of its template instances counted in
/// full (the shipped content's largest holds a few hundred): templates that nest copies of each other
/// grow exponentially, and would otherwise take all memory before anything went wrong.
inline constexpr std::size_t k_max_objects_per_file = 50000;

/// A content file that cannot be used: which file, where in it (a JSON pointer) and what was expected.
/// The text reads "<folder>/<file>: <pointer>: <message>"; the folder is "content" until the content
/// library names the folder it reads (`name_folder`), so messages show the folder the user chose.
class ContentError : public std::runtime_error {
public:
    ContentError(std::string file, std::string pointer, std::string message);
    const std::string& file() const { return m_file; }
    const std::string& pointer() const { return m_pointer; }
    const std::string& message() const { return m_message; }
    void name_folder(const std::filesystem::path& folder);

private:
    std::string m_file;
    std::string m_pointer;
    std::string m_message;
};

/// The content a world runs on: its build list and everything loaded from the folder, each asset loaded
/// once and kept as long as the world.
class Content final : public ContentSource {
public:
    struct BuildEntry {
        std::string name;
        std::string file;
    };

    /// Reads content/build.json (none when the root is empty). Throws ContentError.
    Content(World& world, std::filesystem::path root);

    /// The files being read now, outermost first: "scenes/A.json -> templates/B.json".
    std::string loading_chain() const;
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
    /// The bytes of a file under the content folder that is not JSON (a sound). Throws ContentError at
    /// `referrer`'s `pointer` when the path is wrong, names no file or the file is over `max_size` bytes.
    std::vector<std::uint8_t> read_bytes(std::string_view path, std::size_t max_size,
                                         const std::string& referrer, const std::string& pointer) const;
    /// A resource by name (resources/NAME.json), or null with an error line; a failure is not cached.
    Object* load_resource(std::string_view name) override;
    /// Keeps an asset made at run time. It belongs to `owner` when one is given (a renderer's own
    /// material) and is released at the first scene load after that object is gone; otherwise it
    /// belongs to the scene loaded when it was made and goes when that scene unloads. Made before any
    /// scene was loaded, it lasts as long as the world.
    Asset& adopt(std::unique_ptr<Asset> asset, const SceneObject* owner = nullptr);
    void release_runtime_assets(std::uint64_t scene) override;
    /// How many assets made at run time are kept now.
    std::size_t runtime_asset_count() const { return m_runtime_assets.size(); }

    /// A loader for one "kind" of asset file. Asset classes registered with TypeRegistry::data_asset load
    /// their reflected fields by default; kinds with their own format register a loader.
    using AssetLoader = std::function<std::unique_ptr<Asset>(const nlohmann::json& file, FileReader& reader)>;
    static void register_asset_kind(std::string kind, AssetLoader loader);
    /// A kind whose file holds the reflected fields of an asset class ("texture" -> Texture).
    static void register_reflected_kind(std::string kind, const ClassInfo& type);

private:
    /// Reads build.json into the build list. Throws ContentError.
    void read_build_list();
    /// load_asset without naming the folder in its errors.
    Asset& load_unnamed(const std::string& path, const std::string& referrer, const std::string& pointer);
    /// Builds a scene's objects into the world's staging area and returns its roots. Throws ContentError.
    std::vector<SceneObject*> read_scene(int build_index);
    std::vector<SceneObject*> build_scene(const std::string& path, const nlohmann::json& file);
    /// The asset a parsed file describes. Throws ContentError.
    std::unique_ptr<Asset> read_asset(const std::string& path, const nlohmann::json& file);

    World& m_world;
    std::filesystem::path m_root;
    std::filesystem::path m_canonical_root;
    std::vector<BuildEntry> m_build;
    std::unordered_map<std::string, std::unique_ptr<Asset>> m_assets;
    std::vector<std::string> m_loading;  // cycle detection
    std::unordered_map<std::string, Object*> m_resources;
    struct RuntimeAsset {
        std::unique_ptr<Asset> asset;
        Ref<SceneObject> owner;
        bool owned = false;       // by `owner`, else by the scene
        std::uint64_t scene = 0;  // the world's scene serial when it was made; 0: before any scene
    };
    std::vector<RuntimeAsset> m_runtime_assets;
};

}  // namespace rw::runtime
