/*
 * Loads JSON content from one folder and keeps what it makes. The constructor resolves the folder
 * and reads the build list. After that a scene is built anew at every request into the world's
 * staging list, while an asset is cached by its path. A parsed file goes to a FileReader, which
 * calls back into load_asset for the files it refers to, so loading is recursive and m_loading
 * holds the chain of files in progress. Errors travel up as ContentError; stage_scene and
 * load_resource turn them into a log line and a failure result, load_asset and the constructor add
 * the folder and rethrow.
 */
#include "runtime/content/content.h"

#include <algorithm>
#include <optional>

#include <nlohmann/json.hpp>

#include "runtime/content/json_file.h"
#include "runtime/content/text_file.h"
#include "runtime/core/access.h"
#include "runtime/core/message_text.h"
#include "runtime/core/world.h"

namespace rw::runtime {

using detail::EngineAccess;
using json = nlohmann::json;
using State = EngineAccess::ObjectState;

namespace {

/// A pointer as a message shows it: one thousands of levels deep keeps its start and end.
std::string shown_pointer(const std::string& pointer) {
    // Pointers up to 200 characters (2 * 96 + 8) are shown whole. Longer ones are cut at slashes,
    // so that no key is split: the last slash at or before index 96 ends the head, the first one
    // within the last 96 characters starts the tail. A first key longer than 96 characters leaves
    // no place to cut, and the pointer stays whole.
    constexpr std::size_t k_kept = 96;
    if (pointer.size() <= 2 * k_kept + 8) return pointer;
    const std::size_t head = pointer.rfind('/', k_kept);
    const std::size_t tail = pointer.find('/', pointer.size() - k_kept);
    if (head == std::string::npos || head == 0 || tail == std::string::npos) return pointer;
    return pointer.substr(0, head) + "/..." + pointer.substr(tail);
}

// With neither file nor pointer the message stands alone and no folder is put before it, as for a
// missing content folder. An empty pointer leaves just the file and the message.
std::string make_what(const std::filesystem::path& folder, const std::string& file,
                      const std::string& pointer, const std::string& message) {
    // The pointer and message quote the file's own text, which may hold any character.
    if (file.empty() && pointer.empty()) return printable(message);
    std::string what = printable((folder / file).string());
    if (!pointer.empty()) what += ": " + printable(shown_pointer(pointer));
    return what + ": " + printable(message);
}

// Process-wide tables, shared by all Content objects. read_asset tries "template" and "data"
// first, then `loaders`, then `reflected`, so a kind registered in both tables uses its loader.
struct Kinds {
    std::unordered_map<std::string, Content::AssetLoader> loaders;
    std::unordered_map<std::string, const ClassInfo*> reflected;
};
// A function-local static is built at the first call, so kinds can be registered during static
// initialisation in whatever order the source files run.
Kinds& kinds() {
    static Kinds k;
    return k;
}

/// Runs `read`, the reading of content file `file`: a JSON library error that slips past the reader's
/// own checks still names the file instead of leaving the loader.
template <class Read>
decltype(auto) guarded_read(const std::string& file, Read&& read) {
    // A ContentError passes through unchanged, with the more exact pointer it already has. The
    // return type follows `read`, so the same helper serves the build list, which returns nothing.
    try {
        return read();
    } catch (const json::exception& error) {
        throw ContentError(file, "", std::string("cannot be read: ") + error.what());
    }
}

}  // namespace

// The base class is initialised before the members, so make_what still sees the full strings
// before they are moved from.
ContentError::ContentError(std::string file, std::string pointer, std::string message)
    : std::runtime_error(make_what("content", file, pointer, message)),
      m_file(std::move(file)),
      m_pointer(std::move(pointer)),
      m_message(std::move(message)) {}

// The text of a runtime_error cannot be edited, so the base part is replaced by a new one built
// from the kept members. Naming the folder again therefore rebuilds the text and does not stack
// prefixes, which matters for errors that rise through nested loads.
void ContentError::name_folder(const std::filesystem::path& folder) {
    static_cast<std::runtime_error&>(*this) =
        std::runtime_error(make_what(folder, m_file, m_pointer, m_message));
}

// Registering a kind a second time replaces its loader.
void Content::register_asset_kind(std::string kind, AssetLoader loader) {
    kinds().loaders[std::move(kind)] = std::move(loader);
}
// Keeps the address of `type`, which must outlive every later load.
void Content::register_reflected_kind(std::string kind, const ClassInfo& type) {
    kinds().reflected[std::move(kind)] = &type;
}

// ---------------------------------------------------------------------------------------------------
// Files.

namespace {

/// Checks a content path and returns the file it names; throws when it would leave the content folder.
std::filesystem::path checked_path(const std::filesystem::path& canonical_root, std::string_view relative,
                                   const std::string& referrer, const std::string& pointer) {
    // Blames the file that contains the path, at the place where it stands there. It throws, so
    // each check below can assume that the earlier ones passed.
    auto reject = [&](const std::string& why) -> std::filesystem::path {
        throw ContentError(referrer, pointer, "content path '" + std::string(relative) + "' " + why);
    };
    if (relative.empty()) reject("is empty");
    if (relative.front() == '/' || relative.find('\\') != std::string_view::npos)
        reject("must be relative, with '/' separators");
    // Dot parts are refused in the text itself, even where the result would stay inside, as in
    // "a/../b.json".
    const std::filesystem::path path(relative);
    for (const auto& part : path)
        if (part == ".." || part == ".") reject("must not contain '.' or '..'");
    const std::filesystem::path full = canonical_root / path;
    std::error_code ec;
    // Resolves symbolic links in the part of the path that exists, without needing the file
    // itself. A missing file passes here and is reported when it is read.
    std::filesystem::path canonical = std::filesystem::weakly_canonical(full, ec);
    if (ec) reject("cannot be resolved");
    // Compares whole path parts, since a text prefix would take "/data/content2/a" to lie in
    // "/data/content". Here that path becomes "../content2/a" and its first part gives it away.
    // The root must already be canonical for this to hold.
    const auto rel = canonical.lexically_relative(canonical_root);
    if (rel.empty() || *rel.begin() == "..") reject("leaves the content folder");
    return canonical;
}

// A wrong path or an unreadable file is blamed on the referrer, whereas the parser is given `file`
// itself, because a syntax error lies in that file's own text.
json parse_file(const std::filesystem::path& root, const std::string& file, const std::string& referrer,
                const std::string& pointer) {
    const std::filesystem::path path = checked_path(root, file, referrer, pointer);
    std::string why;
    const std::optional<std::string> text = read_text_file(path, k_max_content_file_bytes, why);
    if (!text) throw ContentError(referrer, pointer, "content file '" + file + "' " + why);
    return parse_content_json(*text, file);
}

}  // namespace

// An empty root is a valid state without content: the build list stays empty and load_resource
// returns null without a log line.
Content::Content(World& world, std::filesystem::path root) : m_world(world), m_root(std::move(root)) {
    if (m_root.empty()) return;
    try {
        std::error_code ec;
        // Resolved once here, because checked_path measures every content path against it.
        m_canonical_root = std::filesystem::weakly_canonical(std::filesystem::absolute(m_root), ec);
        if (ec || !std::filesystem::is_directory(m_canonical_root))
            throw ContentError("", "", "the content folder " + m_root.string() + " does not exist");
        guarded_read("build.json", [&] { read_build_list(); });
    } catch (ContentError& error) {
        error.name_folder(m_root);
        throw;
    }
}

// Checks names and paths but opens no scene file, so a missing one is reported when that scene is
// staged.
void Content::read_build_list() {
    const json build = parse_file(m_canonical_root, "build.json", "build.json", "");
    FileReader reader(*this, "build.json");
    if (!build.is_object()) reader.fail("", "expected an object with \"scenes\"");
    const json& scenes = reader.member(build, "scenes", "");
    if (!scenes.is_array() || scenes.empty()) reader.fail("/scenes", "expected a non-empty array of scenes");
    for (std::size_t i = 0; i < scenes.size(); ++i) {
        const std::string p = "/scenes/" + std::to_string(i);
        const json& s = scenes[i];
        if (!s.is_object())
            reader.fail(p, "expected {\"name\": ..., \"file\": ...}, got " + FileReader::describe(s));
        const json& name = reader.member(s, "name", p);
        const json& file = reader.member(s, "file", p);
        if (!name.is_string() || name.get<std::string>().empty())
            reader.fail(p + "/name", "expected a scene name");
        if (!file.is_string()) reader.fail(p + "/file", "expected a content path");
        // Compares with the entries already stored, so the later one is reported: names A, B, A
        // fail at "/scenes/2/name". build_index_of returns the first match and could never reach a
        // second.
        if (build_index_of(name.get<std::string>()) >= 0) reader.fail(p + "/name", "scene name listed twice");
        // Called for its exception; the resolved path is not kept.
        checked_path(m_canonical_root, file.get<std::string>(), "build.json", p + "/file");
        m_build.push_back({name.get<std::string>(), file.get<std::string>()});
    }
}

std::unique_ptr<ContentSource> open_content(World& world, const std::filesystem::path& root) {
    return std::make_unique<Content>(world, root);
}

Content::~Content() {
    // Templates hold prototype objects whose components may reference other assets; drop them first.
    m_resources.clear();
    m_runtime_assets.clear();
    // Resets the pointers in place, leaving empty entries, so the map does not change while it is
    // walked.
    for (auto& [path, asset] : m_assets)
        if (dynamic_cast<Template*>(asset.get()) != nullptr) asset.reset();
    m_assets.clear();
}

// Returns -1 for an unknown name, which read_build_list relies on to find duplicates.
int Content::build_index_of(std::string_view name) const {
    for (std::size_t i = 0; i < m_build.size(); ++i)
        if (m_build[i].name == name) return static_cast<int>(i);
    return -1;
}

// The returned reference stays valid while the vector grows, since only the unique_ptr moves. The
// owner is kept as a handle-based Ref, which can be tested later even when the object is gone. The
// scene serial is stored for owned assets too but not used for them.
Asset& Content::adopt(std::unique_ptr<Asset> asset, const SceneObject* owner) {
    Asset& ref = *asset;
    RuntimeAsset& kept = m_runtime_assets.emplace_back();
    kept.asset = std::move(asset);
    kept.owned = owner != nullptr;
    if (owner != nullptr) kept.owner = Ref<SceneObject>::from_handle(owner->handle());
    kept.scene = m_world.scene_serial();
    return ref;
}

// An owned asset goes once its owner is gone, whatever `scene` is. One without an owner goes when
// the serials match: made in scene 3, it is dropped by a call with 3, while serial 0 matches no
// call.
void Content::release_runtime_assets(std::uint64_t scene) {
    std::erase_if(m_runtime_assets, [scene](const RuntimeAsset& kept) {
        return kept.owned ? !kept.owner : kept.scene != 0 && kept.scene == scene;
    });
}

// Needs an index from the build list. `roots` is assigned on success and left alone on failure,
// but objects built before the error are still in the world's staging list then.
bool Content::stage_scene(int build_index, std::vector<SceneObject*>& roots) {
    try {
        roots = read_scene(build_index);
    } catch (ContentError& error) {
        error.name_folder(m_root);
        m_world.log().write(LogLevel::Error, error.what());
        // ContentError is caught before std::exception, its base, because it already names the
        // file and pointer that the general handler has to add.
        return false;
    } catch (const std::exception& error) {
        const std::string& file = m_build.at(static_cast<std::size_t>(build_index)).file;
        m_world.log().write(LogLevel::Error,
                            make_what(m_root, file, "", std::string("cannot be loaded: ") + error.what()));
        return false;
    }
    return true;
}

// Scenes are not cached: each call reads and parses the file again. The scene is not put on
// m_loading either, so while its own objects are built loading_chain is empty.
std::vector<SceneObject*> Content::read_scene(int build_index) {
    const BuildEntry& entry = m_build.at(static_cast<std::size_t>(build_index));
    const json file = parse_file(m_canonical_root, entry.file, "build.json",
                                 "/scenes/" + std::to_string(build_index) + "/file");
    return guarded_read(entry.file, [&] { return build_scene(entry.file, file); });
}

std::vector<SceneObject*> Content::build_scene(const std::string& path, const json& file) {
    FileReader reader(*this, path);
    // Using end() for a value that is not an object lets the next line handle a wrong top level
    // and a missing key alike.
    const auto kind = file.is_object() ? file.find("kind") : file.end();
    if (kind == file.end() || *kind != "scene") reader.fail("/kind", "expected \"kind\": \"scene\"");
    for (const auto& [key, value] : file.items())
        if (key != "kind" && key != "objects")
            reader.fail(FileReader::child_pointer("", key),
                        "unknown key (a scene has \"kind\" and \"objects\")");
    const json& objects = reader.member(file, "objects", "");
    if (!objects.is_array()) reader.fail("/objects", "expected an array of objects");
    std::vector<SceneObject*> roots;
    for (std::size_t i = 0; i < objects.size(); ++i)
        roots.push_back(
            &reader.build_object(objects[i], "/objects/" + std::to_string(i), nullptr, m_world.staging()));
    // Component fields wait until all roots exist, so that they can refer to objects further down
    // the file.
    reader.finish();
    return roots;
}

std::string Content::loading_chain() const {
    std::string chain;
    for (const std::string& file : m_loading) chain += (chain.empty() ? "" : " -> ") + file;
    return chain;
}

// References inside a file come through here as well, so an error from a nested load gets its
// folder at each level on the way out.
Asset& Content::load_asset(std::string_view path, const std::string& referrer, const std::string& pointer) {
    try {
        return load_unnamed(std::string(path), referrer, pointer);
    } catch (ContentError& error) {
        error.name_folder(m_root);
        throw;
    }
}

Asset& Content::load_unnamed(const std::string& path, const std::string& referrer,
                             const std::string& pointer) {
    // An asset is entered here after it was read in full, so a hit is complete and a failed load
    // is tried again next time.
    if (auto it = m_assets.find(path); it != m_assets.end()) return *it->second;
    // Without this test a cycle would recurse: when A refers to B and B back to A, m_loading is
    // {A, B} as A is asked for again, and the error reads "A refers to itself (through B)".
    if (std::find(m_loading.begin(), m_loading.end(), path) != m_loading.end())
        throw ContentError(path, "", "refers to itself (through " + m_loading.back() + ")");
    // Each file a file refers to is read inside the reading of the referrer: bound how deep that goes.
    if (m_loading.size() >= k_max_file_depth)
        throw ContentError(referrer.empty() ? path : referrer, pointer,
                           "content files refer to one another more than " +
                               std::to_string(k_max_file_depth) + " deep (" + m_loading.front() +
                               " -> ... -> " + m_loading.back() + " -> " + path + ")");
    const json file = parse_file(m_canonical_root, path, referrer.empty() ? path : referrer, pointer);
    m_loading.push_back(path);
    // Pops on an exception too. A path left behind by a failed load would make the next attempt
    // look like a cycle.
    struct Pop {
        std::vector<std::string>& stack;
        ~Pop() { stack.pop_back(); }
    } pop{m_loading};
    std::unique_ptr<Asset> asset = guarded_read(path, [&] { return read_asset(path, file); });
    // The asset takes its name from the file name without folder and extension:
    // "materials/red.json" becomes "red".
    const std::string stem = std::filesystem::path(path).stem().string();
    EngineAccess::set_identity(*asset, stem, path);
    Asset& ref = *asset;
    m_assets.emplace(path, std::move(asset));
    return ref;
}

std::unique_ptr<Asset> Content::read_asset(const std::string& path, const json& file) {
    FileReader reader(*this, path);
    if (!file.is_object()) reader.fail("", "expected an object with a \"kind\"");
    const auto kind_it = file.find("kind");
    if (kind_it == file.end() || !kind_it->is_string()) reader.fail("/kind", "expected the asset's \"kind\"");
    const std::string kind = kind_it->get<std::string>();
    std::unique_ptr<Asset> asset;
    if (kind == "template") {
        for (const auto& [key, value] : file.items())
            if (key != "kind" && key != "root")
                reader.fail(FileReader::child_pointer("", key),
                            "unknown key (a template has \"kind\" and \"root\")");
        // The template owns its objects in a list of its own, apart from the world's staging list.
        auto t = std::make_unique<Template>();
        auto& objects = EngineAccess::objects(*t);
        SceneObject& root = reader.build_object(reader.member(file, "root", ""), "/root", nullptr, objects);
        reader.finish();
        // Marks all objects in the list, including those copied in from nested templates, and does
        // so after finish has written their fields.
        for (auto& o : objects) EngineAccess::set_state(*o, State::Prototype);
        EngineAccess::root(*t) = &root;
        asset = std::move(t);
    } else if (kind == "data") {
        const auto type_it = file.find("$type");
        if (type_it == file.end() || !type_it->is_string())
            reader.fail("/$type", "expected the data asset's \"$type\"");
        // The kind and create checks are what make the cast to Asset below valid.
        const ClassInfo* type = TypeRegistry::instance().find(type_it->get<std::string>());
        if (type == nullptr || type->kind != ClassKind::Asset || type->create == nullptr)
            reader.fail("/$type", "unknown data asset type " + FileReader::describe(*type_it));
        // Owned before its fields are read, so an error in them frees it. The empty pointer passed
        // on tells read_fields that this is the top level, where "kind" is not a field.
        asset.reset(static_cast<Asset*>(type->create()));
        reader.read_fields(type->self(asset.get()), *type, file, "");
    } else if (auto loader = kinds().loaders.find(kind); loader != kinds().loaders.end()) {
        // A loader must return an asset, as load_unnamed dereferences the result without a test.
        asset = loader->second(file, reader);
    } else if (auto reflected = kinds().reflected.find(kind); reflected != kinds().reflected.end()) {
        // The registered class must be an Asset with a create function; unlike "data", nothing is
        // tested here.
        const ClassInfo& type = *reflected->second;
        asset.reset(static_cast<Asset*>(type.create()));
        reader.read_fields(type.self(asset.get()), type, file, "");
    } else {
        std::string known = "template, data";
        for (const auto& [k, v] : kinds().loaders) known += ", " + k;
        for (const auto& [k, v] : kinds().reflected) known += ", " + k;
        reader.fail("/kind", "unknown asset kind \"" + kind + "\" (known: " + known + ")");
    }
    return asset;
}

// Reads the file anew at every call. Errors leave with the default folder name until a caller up
// the stack names the real one.
std::vector<std::uint8_t> Content::read_bytes(std::string_view path, std::size_t max_size,
                                              const std::string& referrer, const std::string& pointer) const {
    const std::filesystem::path file = checked_path(m_canonical_root, path, referrer, pointer);
    std::string why;
    const std::optional<std::string> bytes = read_text_file(file, max_size, why);
    if (!bytes) throw ContentError(referrer, pointer, "content file '" + std::string(path) + "' " + why);
    return {bytes->begin(), bytes->end()};
}

Object* Content::load_resource(std::string_view name) {
    const std::string key(name);
    if (auto it = m_resources.find(key);
        it != m_resources.end() && detail::resolve(it->second->handle()) != nullptr)
        return it->second;
    if (m_root.empty()) return nullptr;
    // A resource name is a single file name, so one with a slash or ".." counts as not found and
    // never gets to the path checks.
    const std::string path = "resources/" + key + ".json";
    std::error_code ec;
    // Only a missing file is "not found": anything else in its place is reported for what it is.
    if (key.empty() || key.find('/') != std::string::npos || key.find("..") != std::string::npos ||
        !std::filesystem::exists(m_canonical_root / path, ec)) {
        m_world.log().write(LogLevel::Error,
                            "Resource '" + key + "' not found (" + (m_root / path).string() + ")");
        return nullptr;
    }
    try {
        Asset& asset = load_asset(path);
        EngineAccess::set_identity(asset, key, path);
        // Points into m_assets, which owns the asset; the destructor clears this map first.
        m_resources[key] = &asset;
        return &asset;
    } catch (ContentError& error) {
        error.name_folder(m_root);
        m_world.log().write(LogLevel::Error, error.what());
        return nullptr;
    } catch (const std::exception& error) {
        m_world.log().write(LogLevel::Error,
                            make_what(m_root, path, "", std::string("cannot be loaded: ") + error.what()));
        return nullptr;
    }
}

}  // namespace rw::runtime
