#pragma once
// What the world needs of the content folder it runs on. runtime/content implements it (Content); the
// world sees only this, so the core does not depend on how content files are read.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rw {
class Object;
class SceneObject;
}  // namespace rw

namespace rw::runtime {

class Content;
class World;

/// A world's content as the world uses it: the build list, scenes staged for loading, named resources.
class ContentSource {
public:
    virtual ~ContentSource() = default;

    /// The content library itself (runtime/content/content.h), for the runtime's services.
    virtual Content& library() = 0;
    /// The build list: how many scenes, each one's name, a name's index (-1 when it is not listed).
    virtual int scene_count() const = 0;
    virtual const std::string& scene_name(int build_index) const = 0;
    virtual int build_index_of(std::string_view name) const = 0;
    /// Builds a listed scene's objects into the world's staging area and sets `roots` to its root objects.
    /// A wrong content file logs its error and returns false; the caller discards what was staged.
    virtual bool stage_scene(int build_index, std::vector<SceneObject*>& roots) = 0;
    /// A resource by name, or null with an error line.
    virtual Object* load_resource(std::string_view name) = 0;
    /// Releases the assets made at run time that belonged to the scene with serial `scene` (which has
    /// just unloaded) and those whose owner object is gone.
    virtual void release_runtime_assets(std::uint64_t scene) = 0;
};

/// Opens the content folder `root` for `world` (no scenes when `root` is empty). Throws
/// runtime::ContentError when the folder or its build list is wrong. Defined by runtime/content.
std::unique_ptr<ContentSource> open_content(World& world, const std::filesystem::path& root);

}  // namespace rw::runtime
