// Generated cars: every shipped car and enemy faces outwards and keeps to its triangle budget;
// their outlines differ from one another from the side and from three-quarters; the wheels drawn are
// the wheels the physics drives; bad car content is rejected with the place.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/render.h"
#include "platform/vehicle.h"
#include "runtime/content/content.h"
#include "runtime/core/fixture.h"

namespace rw::test {
namespace {

using nlohmann::json;

// Reads each listed car template as raw JSON and gathers the triangles of its meshes into a flat
// list, which the budget and outline tests then measure; the wheel test reads the same JSON
// against the physics defaults. Outlines are compared by drawing the triangles into small bitmaps
// and dividing shared pixels by covered ones. The second half needs no shipped content: it starts
// a world on a temporary project, writes one malformed mesh per case and checks which file, JSON
// pointer and message the content error carries.
const char* const k_cars[] = {"cars/Rustbucket", "cars/Sandviper",   "cars/Ironhide",   "cars/Stormrider",
                              "cars/Nightfang",  "enemies/Ravager",  "enemies/Mauler",  "enemies/Juggernaut",
                              "enemies/Howler",  "enemies/Scorcher", "enemies/Crusher", "enemies/Rattler",
                              "enemies/Stinger", "enemies/Warlord",  "enemies/Grinder"};

/// The triangles a car template draws, in the car's own axes (meshes placed where their objects sit).
struct Drawn {
    // The path below templates/, such as "cars/Rustbucket", which labels failures; the name of the
    // root object is in `root`.
    std::string name;
    std::vector<Vec3> triangles;  // three corners each
    // Kept so that tests can read components and children without parsing the file again.
    json root;
};

class ShippedCars : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        start(RAMWAVE_CONTENT_DIR);
    }
    // Parses the template from disk instead of creating its objects, so nothing is added to the
    // world; only the meshes go through the content loader. A file that cannot be opened makes
    // json::parse throw.
    Drawn drawn(const std::string& car) {
        std::ifstream in(std::string(RAMWAVE_CONTENT_DIR) + "/templates/" + car + ".json");
        Drawn d{car, {}, json::parse(in)["root"]};
        add(d, d.root, Vec3{0.0f}, true);
        return d;
    }

private:
    // Walks the object tree depth first. `offset` is passed by value, so a child's position adds
    // to its parent's but does not leak into its siblings. Only positions are summed; rotations
    // and scales are not applied.
    void add(Drawn& d, const json& object, Vec3 offset, bool root) {
        // The root's own position says where the car stands, not how it is shaped, so it is left
        // out to keep the triangles in the car's axes.
        if (!root && object.contains("position")) {
            const auto& p = object["position"];
            offset += Vec3{p[0].get<float>(), p[1].get<float>(), p[2].get<float>()};
        }
        for (const json& component : object.value("components", json::array())) {
            if (component["$type"] != "MeshFilter") continue;
            // The loader takes a path without the scheme: "asset:meshes/A.json" becomes
            // "meshes/A.json".
            const std::string path =
                component["mesh"].get<std::string>().substr(std::string("asset:").size());
            const auto& mesh = dynamic_cast<const Mesh&>(world->content().load_asset(path));
            // Indices are resolved into corners here, so `triangles` needs no index list and holds
            // all sub-meshes one after another. Corners shared by two triangles are stored twice,
            // which keeps every group of three one triangle.
            for (const auto& indices : mesh.submeshes)
                for (std::uint32_t i : indices) d.triangles.push_back(mesh.positions[i] + offset);
        }
        for (const json& child : object.value("children", json::array())) add(d, child, offset, false);
    }
};

TEST_F(ShippedCars, FaceOutwardsAndKeepToTheirBudget) {
    for (const char* car : k_cars) {
        const Drawn d = drawn(car);
        // Three corners make a triangle, so the limits of 1000 and 3000 stand for 3000 to 9000
        // stored corners.
        const std::size_t triangles = d.triangles.size() / 3;
        EXPECT_GE(triangles, 1000u) << car;
        EXPECT_LE(triangles, 3000u) << car;
    }
    // Each generated mesh on its own: six times its volume counted the engine's way round (the plain
    // cross product points inwards) is positive, and no triangle faces against its normal.
    const char* meshes[] = {"cars/Rustbucket", "cars/Sandviper", "cars/Crusher",   "cars/Howler",
                            "cars/Wheel",      "cars/WheelSix",  "cars/WheelThree"};
    for (const char* name : meshes) {
        const auto& mesh =
            dynamic_cast<const Mesh&>(world->content().load_asset(std::string("meshes/") + name + ".json"));
        float volume = 0.0f;
        for (const auto& indices : mesh.submeshes)
            for (std::size_t i = 0; i < indices.size(); i += 3) {
                const Vec3 a = mesh.positions[indices[i]];
                const Vec3 b = mesh.positions[indices[i + 1]];
                const Vec3 c = mesh.positions[indices[i + 2]];
                // Each term is six times the signed volume of the tetrahedron from the origin to
                // the triangle. Over a closed mesh the parts outside it cancel, wherever the
                // origin lies. Only the sign matters here, so the sum is not divided by six.
                volume -= glm::dot(a, glm::cross(b, c));
                // The comparison is strict, so a triangle without area fails too: its cross
                // product is zero, and so is the dot product.
                EXPECT_LT(glm::dot(glm::cross(b - a, c - a), mesh.normals[indices[i]]), 0.0f)
                    << name << " triangle " << i / 3;
            }
        EXPECT_GT(volume, 0.0f) << name;
    }
}

TEST_F(ShippedCars, DrawTheWheelsThePhysicsDrives) {
    // The visual wheels ride on the physics' own wheels, which stay the default ones: a car drawn
    // differently must not drive differently.
    const auto defaults = VehicleController::default_wheels();
    for (const char* car : k_cars) {
        const Drawn d = drawn(car);
        // Wheel visuals are written as paths from the root object, so its name is needed to
        // rebuild them.
        const std::string name = d.root["name"];
        for (const json& component : d.root["components"]) {
            if (component["$type"] != "VehicleController") continue;
            const json& wheels = component["wheels"];
            // An ASSERT, because the loop below indexes the JSON wheels by the default count.
            ASSERT_EQ(wheels.size(), defaults.size()) << car;
            for (std::size_t i = 0; i < defaults.size(); ++i) {
                const json& w = wheels[i];
                // Compared exactly, without a tolerance: the numbers in the template have to parse
                // to the very floats the defaults hold.
                EXPECT_EQ(Vec3(w["position"][0].get<float>(), w["position"][1].get<float>(),
                               w["position"][2].get<float>()),
                          defaults[i].position)
                    << car << " wheel " << i;
                // A template may leave out these keys; a missing "steer" reads as false and a
                // missing "drive" as true.
                EXPECT_EQ(w.value("steer", false), defaults[i].steer) << car << " wheel " << i;
                EXPECT_EQ(w.value("drive", true), defaults[i].drive) << car << " wheel " << i;
                const std::string visual = w["visual"];
                bool found = false;
                // Only direct children of the root are tried, so a path must have the form "/<root
                // name>/<child name>"; a wheel nested deeper is not found.
                for (const json& child : d.root["children"])
                    found = found || "/" + name + "/" + child["name"].get<std::string>() == visual;
                EXPECT_TRUE(found) << car << " wheel " << i << " shows " << visual;
            }
        }
    }
}

/// A car's outline as a bitmap: its triangles seen along `view`'s forward axis, scaled to `k_height`
/// pixels high, its bottom on the bitmap's bottom row and its middle in the bitmap's middle.
constexpr int k_height = 64;
// Five times the height. A car longer than that in a view is cut off at both sides, as the clamps
// below drop what lies outside.
constexpr int k_width = 320;
// Fills the whole silhouette, without depth or facing, in rows of `k_width` bits from the bottom
// up. The points must span some height in the view, since the scale divides by it.
std::vector<bool> outline(const std::vector<Vec3>& triangles, Quat view) {
    std::vector<Vec2> p;
    p.reserve(triangles.size());
    // The inverse takes points from the car's axes into the camera's, where x is right and y is
    // up. Dropping z then gives a projection without perspective, so distance does not change the
    // size.
    const Quat inverse = glm::inverse(view);
    for (const Vec3& v : triangles) {
        const Vec3 q = inverse * v;
        p.emplace_back(q.x, q.y);
    }
    Vec2 lo{1e9f}, hi{-1e9f};
    for (const Vec2& v : p) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    // One scale serves both axes, so proportions survive: a car 1.6 high and 4 long gets 40 pixels
    // per unit and covers x from 80 to 240. Cars thus differ by shape, not by size.
    const float scale = static_cast<float>(k_height) / (hi.y - lo.y);
    for (Vec2& v : p)
        v = {(v.x - (lo.x + hi.x) * 0.5f) * scale + static_cast<float>(k_width) * 0.5f, (v.y - lo.y) * scale};
    std::vector<bool> bits(static_cast<std::size_t>(k_width * k_height), false);
    // Twice the signed area of the triangle abc; the sign tells on which side of the line from a
    // to b the point c lies.
    auto edge = [](Vec2 a, Vec2 b, Vec2 c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); };
    for (std::size_t t = 0; t + 2 < p.size(); t += 3) {
        const Vec2 a = p[t], b = p[t + 1], c = p[t + 2];
        const float area = edge(a, b, c);
        // Triangles seen edge-on cover nothing, and dividing by their area would give useless
        // weights.
        if (std::fabs(area) < 1e-9f) continue;
        // The box around the triangle is clamped to the bitmap, which also keeps the bit index
        // below in range.
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
        const int x1 = std::min(k_width - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
        const int y1 = std::min(k_height - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const Vec2 s{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
                // Dividing by the signed area makes the three weights positive inside for either
                // winding, so triangles facing away from the camera are filled as well.
                const float w0 = edge(b, c, s) / area, w1 = edge(c, a, s) / area, w2 = edge(a, b, s) / area;
                // Zero counts as inside, so a pixel centre on an edge shared by two triangles is
                // not left as a gap.
                if (w0 >= 0.0f && w1 >= 0.0f && w2 >= 0.0f)
                    bits[static_cast<std::size_t>(y * k_width + x)] = true;
            }
    }
    return bits;
}

// Both bitmaps must have the same size, as the loop runs over the first. With 90 pixels in both
// and 120 in either the result is 0.75; identical outlines give 1.
float intersection_over_union(const std::vector<bool>& a, const std::vector<bool>& b) {
    std::size_t both = 0, either = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        both += a[i] && b[i];
        either += a[i] || b[i];
    }
    // Two blank bitmaps count as identical, so cars that draw nothing fail the limit instead of
    // passing it.
    return either == 0 ? 1.0f : static_cast<float>(both) / static_cast<float>(either);
}

TEST_F(ShippedCars, OutlinesDifferPairwiseFromTheSideAndFromThreeQuarters) {
    std::vector<Drawn> cars;
    for (const char* car : k_cars) cars.push_back(drawn(car));
    struct View {
        const char* name;
        Quat rotation;  // of a camera looking along its forward axis at the car
    };
    // The side view looks along -x, with the car's z axis running to the right. The other first
    // tilts 15 degrees down, then turns, so it looks from +x and +z and from above; the order of
    // the two factors matters.
    const View views[] = {
        {"side", glm::angleAxis(glm::radians(-90.0f), Vec3{0, 1, 0})},
        {"three-quarters", glm::angleAxis(glm::radians(-135.0f), Vec3{0, 1, 0}) *
                               glm::angleAxis(glm::radians(15.0f), Vec3{1, 0, 0})},
    };
    for (const View& view : views) {
        std::vector<std::vector<bool>> bits;
        for (const Drawn& d : cars) bits.push_back(outline(d.triangles, view.rotation));
        float worst = 0.0f;
        std::string worst_pair;
        // Starting j after i compares each pair once and no car with itself: 15 cars give 105
        // pairs.
        for (std::size_t i = 0; i < cars.size(); ++i)
            for (std::size_t j = i + 1; j < cars.size(); ++j) {
                const float iou = intersection_over_union(bits[i], bits[j]);
                if (iou > worst) {
                    worst = iou;
                    worst_pair = cars[i].name + " and " + cars[j].name;
                }
                EXPECT_LT(iou, 0.9f) << cars[i].name << " and " << cars[j].name << " from the " << view.name;
            }
        // The closest pair, for whoever reshapes a car.
        RecordProperty(std::string("closest_from_") + view.name, worst_pair + ": " + std::to_string(worst));
    }
}

class CarContent : public WorldTest {
protected:
    // The empty scene makes a minimal project to start on; the broken mesh is written later by
    // each test.
    void SetUp() override {
        WorldTest::SetUp();
        content.build({"Main"});
        content.write("scenes/Main.json", R"({"kind":"scene","objects":[]})");
        start(content.root());
    }
    ContentDir content;
};

// `name` becomes part of the test's name, so it must be unique and made of letters and digits.
// `pointer` must match exactly, with "" meaning the whole document, while `message` is only a
// fragment of the error text.
struct BadCar {
    const char* name;
    const char* json;
    const char* pointer;
    const char* message;
};

class BadCars : public CarContent, public ::testing::WithParamInterface<BadCar> {};

TEST_P(BadCars, AreRejectedWithThePlaceAndWhatWasExpected) {
    content.write("meshes/C.json", GetParam().json);
    try {
        world->content().load_asset("meshes/C.json");
        // Reached only when the load returns normally, which means the bad content was accepted.
        FAIL() << "expected a content error";
    } catch (const runtime::ContentError& error) {
        EXPECT_EQ(error.file(), "meshes/C.json");
        EXPECT_EQ(error.pointer(), GetParam().pointer);
        EXPECT_NE(std::string(error.what()).find(GetParam().message), std::string::npos) << error.what();
    }
}

// The pointer names the narrowest place at fault. In "ConcaveHull" the outline turns left at its
// other corners but right at (0, 0.4), the fourth point, hence "/hull/3". A missing key has no
// place of its own, so "NoHull" and "CageWithoutHoops" point at the object that lacks it.
INSTANTIATE_TEST_SUITE_P(
    Table, BadCars,
    ::testing::Values(
        BadCar{"NoHull", R"({"kind":"car_body","width":1.8})", "", "expected \"hull\""},
        BadCar{"ConcaveHull", R"({"kind":"car_body","hull":[[-2,0],[2,0],[2,1],[0,0.4],[-2,1]]})", "/hull/3",
               "convex"},
        BadCar{"RepeatedPoint", R"({"kind":"car_body","hull":[[-2,0],[2,0],[2,0],[-2,1]]})", "/hull/2",
               "apart"},
        BadCar{"TwoPoints", R"({"kind":"car_body","hull":[[-2,0],[2,0]]})", "/hull", "at least 3"},
        BadCar{"UnknownKey", R"({"kind":"car_body","hull":[[-2,0],[2,0],[0,1]],"wings":2})", "/wings",
               "unknown key"},
        BadCar{"NegativeWidth", R"({"kind":"car_body","hull":[[-2,0],[2,0],[0,1]],"width":-1})", "/width",
               "above 0"},
        BadCar{
            "BadSubmesh",
            R"({"kind":"car_body","hull":[[-2,0],[2,0],[0,1]],"blocks":[{"outline":[[0,0],[1,0],[0,1]],"submesh":"gold"}]})",
            "/blocks/0/submesh", "expected \"paint\""},
        BadCar{"UpsideDownPlate",
               R"({"kind":"car_body","hull":[[-2,0],[2,0],[0,1]],"plates":[{"from":1,"to":-1}]})",
               "/plates/0/to", "to > from"},
        BadCar{"CageWithoutHoops", R"({"kind":"car_body","hull":[[-2,0],[2,0],[0,1]],"cage":{"top":1}})",
               "/cage", "hoops"},
        BadCar{"StillWheel", R"({"kind":"car_wheel","spokes":1})", "/spokes", "3 to 12"},
        BadCar{"RimPastTyre", R"({"kind":"car_wheel","rim":1.2})", "/rim", "0.2 to 0.9"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace rw::test
