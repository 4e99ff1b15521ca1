// Meshes generated from content parameters: every shape closed, wound to face outwards and fully
// attributed; parts placed into sub-meshes; bad parameters rejected with the place; colliders use them.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

#include "platform/physics.h"
#include "platform/render.h"
#include "runtime/content/content.h"
#include "runtime/core/fixture.h"
#include "tests/support/near.h"

namespace rw::test {
namespace {

// Writes mesh descriptions into a temporary project, loads them through the content system and
// checks the geometry that results. The shape table compares volume and bounds with values worked
// out by hand, and the error table checks the file, pointer and message of each rejection. Most
// tests go through one loading helper that starts the world on first use; the collider test starts
// it itself, because its scene has to be on disk first, and then probes the surfaces with rays.
constexpr float k_pi = 3.14159265358979f;

class MeshShapes : public WorldTest {
protected:
    // The world is deliberately not started here, so a test can still replace the empty scene or
    // add meshes beforehand.
    void SetUp() override {
        WorldTest::SetUp();
        content.build({"Main"});
        content.write("scenes/Main.json", R"({"kind":"scene","objects":[]})");
    }
    // Writes before starting, so the file exists when the world comes up. An asset that is not a
    // mesh makes the reference cast throw std::bad_cast.
    Mesh& load(const std::string& json) {
        content.write("meshes/M.json", json);
        if (!world) start(content.root());
        return dynamic_cast<Mesh&>(world->content().load_asset("meshes/M.json"));
    }
    ContentDir content;
};

/// Six times the enclosed volume, counted positive for triangles wound the engine's way (counter-
/// clockwise seen from outside in the left-handed world: the plain cross product points inwards).
float volume(const Mesh& mesh) {
    float sum = 0.0f;
    for (const auto& indices : mesh.submeshes)
        for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
            const Vec3 a = mesh.positions[indices[i]];
            const Vec3 b = mesh.positions[indices[i + 1]];
            const Vec3 c = mesh.positions[indices[i + 2]];
            // Subtracted because an outward triangle gives a negative product under the engine's
            // winding; a mesh turned inside out therefore yields a negative volume.
            sum -= glm::dot(a, glm::cross(b, c));
        }
    // Each term was six times a tetrahedron's volume, so the value returned is the volume itself,
    // in cubic units.
    return sum / 6.0f;
}

// `part` is one entry of the "parts" list and is spliced into a whole mesh by the test. A `volume`
// of 0 marks an open shape, such as the quad, whose volume is not checked.
struct ShapeCase {
    const char* name;
    const char* part;
    float volume;
    Vec3 size;  ///< of the bounds
};

class EveryShape : public MeshShapes, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(EveryShape, IsClosedFacesOutwardsAndHasNormalsAndUvsOnEveryVertex) {
    const ShapeCase& c = GetParam();
    const Mesh& mesh = load(std::string(R"({"kind":"mesh","parts":[)") + c.part + "]}");
    // The loops below would pass without checking anything on an empty mesh.
    ASSERT_FALSE(mesh.positions.empty());
    EXPECT_EQ(mesh.normals.size(), mesh.positions.size());
    EXPECT_EQ(mesh.uvs.size(), mesh.positions.size());
    for (const Vec3& n : mesh.normals) EXPECT_NEAR(glm::length(n), 1.0f, 1e-5f);
    for (const Vec2& uv : mesh.uvs) {
        EXPECT_GE(std::min(uv.x, uv.y), 0.0f);
        EXPECT_LE(std::max(uv.x, uv.y), 1.0f);
    }
    // Each triangle faces the way its vertices' normals do.
    ASSERT_EQ(mesh.submeshes.size(), 1u);
    const auto& indices = mesh.submeshes[0];
    ASSERT_EQ(indices.size() % 3, 0u);
    for (std::size_t i = 0; i < indices.size(); i += 3) {
        const Vec3 a = mesh.positions[indices[i]];
        // The three normals are summed so that smooth shading, where each vertex leans its own
        // way, is judged by the average direction.
        const Vec3 n = mesh.normals[indices[i]] + mesh.normals[indices[i + 1]] + mesh.normals[indices[i + 2]];
        const Vec3 inward =
            glm::cross(mesh.positions[indices[i + 1]] - a, mesh.positions[indices[i + 2]] - a);
        // Strictly below zero, so a triangle without area fails as well.
        EXPECT_LT(glm::dot(inward, n), 0.0f) << "triangle " << i / 3;
    }
    if (c.volume > 0.0f) {
        // The tolerance grows with the volume: 0.0008 for the box of 8, 0.0096 for the terrain of
        // 96.
        EXPECT_NEAR(volume(mesh), c.volume, c.volume * 1e-4f);
    }
    expect_near(mesh.bounds.size, c.size, 1e-4f);
}

// A regular polygon of n sides and circumradius r has area n r² sin(2π/n) / 2.
const float k_cylinder = 8.0f * 0.25f * std::sin(2.0f * k_pi / 16.0f) * 2.0f;
// Twelve sides of radius 0.4 give an area of 0.48, times the width of 0.3 that a wheel gets when
// its part names none: 0.144.
const float k_wheel = 6.0f * 0.16f * std::sin(2.0f * k_pi / 12.0f) * 0.3f;

// A hill reads as x, z, radius, height. The hilly terrain is a block of 10 x 10 x 1; the first
// hill adds about 12.57 and the second, of height -0.5, digs out about 1.18, leaving some 111.39.
// Its bounds are 4 high: 1 of depth and 3 of hill. The bevelled box comes to 7.2 + 0.65 = 7.85,
// and the ramp is half its box, 6 x 1 x 10 / 2 = 30.
INSTANTIATE_TEST_SUITE_P(
    Table, EveryShape,
    ::testing::Values(
        ShapeCase{"Box", R"({"shape":"box","size":[2,1,4]})", 8.0f, {2, 1, 4}},
        // Below the shoulder 2 x 0.9 x 4; above it a slab 0.1 high narrowing from 2 x 4 to 1.6 x 3.2
        // (the prismatoid's h / 6 (A1 + A2 + 4 Amid)).
        ShapeCase{"BevelledBox",
                  R"({"shape":"box","size":[2,1,4],"bevel":[0.2,0.1,0.4]})",
                  7.2f + 0.1f / 6.0f * (8.0f + 1.6f * 3.2f + 4.0f * 1.8f * 3.6f),
                  {2, 1, 4}},
        ShapeCase{"Cylinder", R"({"shape":"cylinder","radius":0.5,"length":2})", k_cylinder, {1, 2, 1}},
        ShapeCase{"Wheel", R"({"shape":"wheel","radius":0.4,"segments":12})", k_wheel, {0.3f, 0.8f, 0.8f}},
        ShapeCase{"Ramp", R"({"shape":"ramp","size":[6,1,10]})", 30.0f, {6, 1, 10}},
        ShapeCase{"Quad", R"({"shape":"quad","size":[3,2]})", 0.0f, {3, 2, 0}},
        ShapeCase{
            "FlatTerrain", R"({"shape":"terrain","size":[8,6],"cells":[4,3],"depth":2})", 96.0f, {8, 2, 6}},
        // A hill of height 3 and radius 2 holds π r² h / 3 on top of the block.
        ShapeCase{
            "HillyTerrain",
            R"({"shape":"terrain","size":[10,10],"cells":[80,80],"hills":[[1,0,2,3],[-3,-3,1.5,-0.5]]})",
            100.0f + k_pi * 4.0f * 3.0f / 3.0f - k_pi * 2.25f * 0.5f / 3.0f,
            {10, 4, 10}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(MeshShapes, PartsArePlacedAndGoIntoTheirSubMeshes) {
    const Mesh& mesh = load(R"({"kind":"mesh","parts":[
      {"shape":"box","size":[2,1,4],"center":[0,0.5,0]},
      {"shape":"wheel","radius":0.5,"center":[1,0,1.5],"rotation":[0,90,0],"submesh":2}]})");
    // The box names no sub-mesh and goes into slot 0, the wheel asks for slot 2, so slot 1 has to
    // exist in between.
    ASSERT_EQ(mesh.submeshes.size(), 3u);
    EXPECT_TRUE(mesh.submeshes[1].empty()) << "a skipped slot stays, so material slots keep their numbers";
    // The wheel turned a quarter about y lies across z now: 0.3 along z, 1 high, 1 deep along x.
    expect_near(mesh.bounds.min(), Vec3(-1.0f, -0.5f, -2.0f), 1e-4f);
    // The wheel reaches beyond the box only at x = 1 + 0.5 and, in the line above, at y = -0.5;
    // the other limits are the box's.
    expect_near(mesh.bounds.max(), Vec3(1.5f, 1.0f, 2.0f), 1e-4f);
    for (std::uint32_t i : mesh.submeshes[2]) EXPECT_NEAR(mesh.positions[i].z, 1.5f, 0.15f + 1e-4f);
}

TEST_F(MeshShapes, TheOlderFormsStillLoad) {
    // A single "primitive" in place of a "parts" list; the volume 2 x 1 x 4 shows that the size is
    // still applied.
    const Mesh& cube = load(R"({"kind":"mesh","primitive":"cube","size":[2,1,4]})");
    EXPECT_NEAR(volume(cube), 8.0f, 1e-4f);
}

// Here `message` is looked for in the error's message(), and `pointer` must match exactly.
struct BadMesh {
    const char* name;
    const char* json;
    const char* pointer;
    const char* message;
};

class BadMeshes : public MeshShapes, public ::testing::WithParamInterface<BadMesh> {};

TEST_P(BadMeshes, AreRejectedWithThePlaceAndWhatWasExpected) {
    try {
        // The load is expected to throw; its result is not used.
        load(GetParam().json);
        FAIL() << "expected a content error";
    } catch (const runtime::ContentError& error) {
        EXPECT_EQ(error.file(), "meshes/M.json");
        EXPECT_EQ(error.pointer(), GetParam().pointer);
        EXPECT_NE(error.message().find(GetParam().message), std::string::npos) << error.message();
    }
}

// A wrong value or a key that does not belong is reported at that key, while a missing one is
// reported at the object lacking it: "NoShape" gives "/parts/0". "TwoDescriptions" has an empty
// pointer because the conflict lies between two keys of the root.
INSTANTIATE_TEST_SUITE_P(
    Table, BadMeshes,
    ::testing::Values(
        BadMesh{"UnknownShape", R"({"kind":"mesh","parts":[{"shape":"cone"}]})", "/parts/0/shape",
                R"(expected "box", "cylinder", "wheel", "ramp", "quad" or "terrain", got "cone")"},
        BadMesh{"NoShape", R"({"kind":"mesh","parts":[{"size":[1,1,1]}]})", "/parts/0", "expected \"shape\""},
        BadMesh{"RadiusOnABox", R"({"kind":"mesh","parts":[{"shape":"box","radius":1}]})", "/parts/0/radius",
                "\"radius\" is for cylinder and wheel only"},
        BadMesh{"BevelOnARamp", R"({"kind":"mesh","parts":[{"shape":"ramp","bevel":[0.1,0.1,0.1]}]})",
                "/parts/0/bevel", "\"bevel\" is for box only"},
        BadMesh{"TooFewSegments", R"({"kind":"mesh","parts":[{"shape":"wheel","segments":2}]})",
                "/parts/0/segments", "expected 3 to 256 segments"},
        BadMesh{"NegativeSize", R"({"kind":"mesh","parts":[{"shape":"box","size":[1,-1,1]}]})",
                "/parts/0/size", "expected sizes of 0 or more"},
        BadMesh{"BadAxis", R"({"kind":"mesh","parts":[{"shape":"cylinder","axis":"w"}]})", "/parts/0/axis",
                R"(expected "x", "y" or "z")"},
        BadMesh{"UnknownKey", R"({"kind":"mesh","parts":[{"shape":"ramp","colour":1}]})", "/parts/0/colour",
                "unknown key (a shape has"},
        BadMesh{"TwoDescriptions", R"({"kind":"mesh","primitive":"cube","parts":[{"shape":"box"}]})", "",
                "expected one way of describing the mesh"},
        BadMesh{"HillWithoutRadius", R"({"kind":"mesh","parts":[{"shape":"terrain","hills":[[0,0,0,1]]}]})",
                "/parts/0/hills/0", "expected a hill's radius"},
        BadMesh{"CellsOnABox", R"({"kind":"mesh","parts":[{"shape":"box","cells":[2,2]}]})", "/parts/0/cells",
                "\"cells\" is for terrain only"},
        BadMesh{"EmptyParts", R"({"kind":"mesh","parts":[]})", "/parts", "expected a list of shapes"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(MeshShapes, AMeshColliderStandsOnAGeneratedRampAndTerrain) {
    // The ramp is 2 high and centred at y = 1, so its foot lies at y = 0.
    content.write("meshes/Ramp.json",
                  R"({"kind":"mesh","parts":[{"shape":"ramp","size":[6,2,10],"center":[0,1,0]}]})");
    // Centred at x = 50, the terrain spans 40 to 60 and stays clear of the ramp, which spans -3 to
    // 3, so a ray meets only one of them.
    content.write("meshes/Hill.json", R"({"kind":"mesh","parts":[
      {"shape":"terrain","size":[20,20],"cells":[40,40],"hills":[[0,0,8,4]],"center":[50,0,0]}]})");
    // Replaces the empty scene from SetUp. The colliders name no mesh of their own; each shares
    // its object with a MeshFilter that does.
    content.write("scenes/Main.json", R"({"kind":"scene","objects":[{"name":"Ramp","components":[
      {"$type":"MeshFilter","mesh":"asset:meshes/Ramp.json"},{"$type":"MeshCollider"}]},
      {"name":"Hill","components":[{"$type":"MeshFilter","mesh":"asset:meshes/Hill.json"},{"$type":"MeshCollider"}]}]})");
    start(content.root());
    ASSERT_TRUE(world->load_scene_now("Main"));
    frames(1);
    // The slope rises from 0 at z = -5 to 2 at z = 5: half way up at the middle.
    for (const float z : {-2.5f, 0.0f, 2.5f}) {
        const auto hit = physics::raycast({0.0f, 10.0f, z}, {0.0f, -1.0f, 0.0f});
        ASSERT_TRUE(hit.has_value()) << z;
        // A rise of 2 over a length of 10 is 0.2 per unit: at z = 2.5 the height is 7.5 x 0.2 =
        // 1.5.
        EXPECT_NEAR(hit->point.y, (z + 5.0f) * 0.2f, 1e-3f) << z;
    }
    // The hill: 4 at its top, 4 × (1 − ¼)² half way out, nothing at its foot.
    for (const auto& [x, y] : {std::pair{0.0f, 4.0f}, {4.0f, 2.25f}, {9.0f, 0.0f}}) {
        const auto hit = physics::raycast({50.0f + x, 10.0f, 0.0f}, {0.0f, -1.0f, 0.0f});
        ASSERT_TRUE(hit.has_value()) << x;
        // At x = 4, half the radius of 8, the height is 4 x 0.75² = 2.25; x = 9 is past the foot,
        // on the flat. The tolerance is wider than the ramp's because flat triangles on a 0.5 grid
        // stand in for a curve.
        EXPECT_NEAR(hit->point.y, y, 0.05f) << x;
    }
}

}  // namespace
}  // namespace rw::test
