// The shipped arenas' static surfaces as drawn: no two depth-tested triangles of different pieces lie in
// the same plane facing the same way and overlap there, which the window would draw as z-fighting
// (a bridge deck over the island's edge, a ramp on the ground, a wet band or decal on the sand).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "level_fixture.h"
#include "platform/physics.h"
#include "platform/render.h"

namespace play::test {
namespace {

struct Triangle {
    std::array<rw::Vec3, 3> p;
    rw::Vec3 normal{0.0f};
    rw::Vec3 lo{0.0f};
    rw::Vec3 hi{0.0f};
    std::size_t piece = 0;
};

/// The 2-D triangles overlap in more than a sliver (touching edges do not count): no separating axis
/// among the six edge normals with a margin of `eps`.
bool overlap_2d(const std::array<glm::vec2, 3>& a, const std::array<glm::vec2, 3>& b, float eps) {
    for (const auto* tri : {&a, &b})
        for (int i = 0; i < 3; ++i) {
            const glm::vec2 e =
                (*tri)[static_cast<std::size_t>((i + 1) % 3)] - (*tri)[static_cast<std::size_t>(i)];
            const glm::vec2 axis = glm::normalize(glm::vec2(-e.y, e.x));
            float a_lo = 1e30f, a_hi = -1e30f, b_lo = 1e30f, b_hi = -1e30f;
            for (const glm::vec2& q : a) {
                a_lo = std::min(a_lo, glm::dot(q, axis));
                a_hi = std::max(a_hi, glm::dot(q, axis));
            }
            for (const glm::vec2& q : b) {
                b_lo = std::min(b_lo, glm::dot(q, axis));
                b_hi = std::max(b_hi, glm::dot(q, axis));
            }
            if (a_hi <= b_lo + eps || b_hi <= a_lo + eps) return false;
        }
    return true;
}

/// Pairs of overlapping triangles of different pieces within `distance` of one plane, facing one way.
std::vector<std::string> coplanar_overlaps(const std::vector<Triangle>& tris,
                                           const std::vector<std::string>& names, float distance) {
    std::vector<std::string> found;
    for (std::size_t i = 0; i < tris.size(); ++i)
        for (std::size_t j = i + 1; j < tris.size(); ++j) {
            const Triangle& a = tris[i];
            const Triangle& b = tris[j];
            if (a.piece == b.piece) continue;
            if (glm::any(glm::lessThan(a.hi + distance, b.lo)) ||
                glm::any(glm::lessThan(b.hi + distance, a.lo)))
                continue;
            if (glm::dot(a.normal, b.normal) < 0.999f) continue;
            bool near = true;
            for (const rw::Vec3& q : b.p) near = near && std::abs(glm::dot(q - a.p[0], a.normal)) < distance;
            if (!near) continue;
            // Project onto the plane's two axes that the normal leans on least.
            const rw::Vec3 n = glm::abs(a.normal);
            const int drop = n.x >= n.y && n.x >= n.z ? 0 : (n.y >= n.z ? 1 : 2);
            auto flat = [drop](const Triangle& t) {
                std::array<glm::vec2, 3> out{};
                for (std::size_t k = 0; k < 3; ++k)
                    out[k] = drop == 0   ? glm::vec2(t.p[k].y, t.p[k].z)
                             : drop == 1 ? glm::vec2(t.p[k].x, t.p[k].z)
                                         : glm::vec2(t.p[k].x, t.p[k].y);
                return out;
            };
            const std::string pair = names[a.piece] + " and " + names[b.piece];
            if (overlap_2d(flat(a), flat(b), 0.01f) &&
                std::find(found.begin(), found.end(), pair) == found.end())
                found.push_back(pair);
        }
    return found;
}

/// Every static drawn surface of the loaded scene: mesh renderers on objects with a collider and no
/// rigid body (the island, the dunes and the arena pieces), in world space.
void gather(std::vector<Triangle>& tris, std::vector<std::string>& names) {
    rw::runtime::World::get().walk(
        [&](rw::SceneObject& o) {
            const auto* renderer = o.get_component<rw::MeshRenderer>();
            const auto* filter = o.get_component<rw::MeshFilter>();
            if (renderer == nullptr || filter == nullptr || !filter->mesh) return true;
            if (o.get_component<rw::Collider>() == nullptr || o.get_component<rw::RigidBody>() != nullptr)
                return true;
            const rw::Mesh& mesh = *filter->mesh;
            const rw::Mat4 model = o.transform().local_to_world();
            const std::size_t piece = names.size();
            names.push_back(o.name());
            for (const auto& sub : mesh.submeshes)
                for (std::size_t t = 0; t + 2 < sub.size(); t += 3) {
                    Triangle tri;
                    for (int k = 0; k < 3; ++k)
                        tri.p[static_cast<std::size_t>(k)] = rw::Vec3(
                            model * rw::Vec4(mesh.positions[sub[t + static_cast<std::size_t>(k)]], 1.0f));
                    const rw::Vec3 cross = glm::cross(tri.p[1] - tri.p[0], tri.p[2] - tri.p[0]);
                    if (glm::length(cross) < 1e-6f) continue;
                    tri.normal = glm::normalize(cross);
                    tri.lo = glm::min(tri.p[0], glm::min(tri.p[1], tri.p[2]));
                    tri.hi = glm::max(tri.p[0], glm::max(tri.p[1], tri.p[2]));
                    tri.piece = piece;
                    tris.push_back(tri);
                }
            return true;
        },
        true);
}

class ArenaSurfaces : public PlayTest, public ::testing::WithParamInterface<int> {};

TEST_P(ArenaSurfaces, NoTwoPiecesShareAPlaneWhereTheyOverlap) {
    store.set_int(keys::SelectedLevelIndex, GetParam());
    start(RAMWAVE_CONTENT_DIR);
    ASSERT_TRUE(world->load_scene_now("GamePlay")) << capture->last();
    frames(1);
    std::vector<Triangle> tris;
    std::vector<std::string> names;
    gather(tris, names);
    ASSERT_GT(names.size(), 10u);
    const std::vector<std::string> found = coplanar_overlaps(tris, names, 0.005f);
    std::string all;
    for (const std::string& f : found) all += "\n  " + f;
    EXPECT_TRUE(found.empty()) << found.size() << " overlapping pairs:" << all;
}

INSTANTIATE_TEST_SUITE_P(Levels, ArenaSurfaces, ::testing::Range(0, 10));

// The check itself on a small fixture: a slab laid flat on the ground z-fights, one lifted clear of it
// or standing on edge does not.
TEST(CoplanarOverlaps, FindOnlyFacesThatShareAPlaneAndOverlap) {
    auto quad = [](rw::Vec3 o, rw::Vec3 u, rw::Vec3 v, std::size_t piece, std::vector<Triangle>& out) {
        for (const auto& corners :
             {std::array<rw::Vec3, 3>{o, o + v, o + u}, std::array<rw::Vec3, 3>{o + u, o + v, o + u + v}}) {
            Triangle t;
            t.p = corners;
            t.normal = glm::normalize(glm::cross(corners[1] - corners[0], corners[2] - corners[0]));
            t.lo = glm::min(corners[0], glm::min(corners[1], corners[2]));
            t.hi = glm::max(corners[0], glm::max(corners[1], corners[2]));
            t.piece = piece;
            out.push_back(t);
        }
    };
    const std::vector<std::string> names{"ground", "slab"};
    struct Case {
        const char* what;
        rw::Vec3 slab_origin;
        bool fights;
    };
    for (const Case& c :
         {Case{"flat on the ground", {2, 0, 2}, true}, Case{"lifted 2 cm", {2, 0.02f, 2}, false},
          Case{"beside it, edge to edge", {10, 0, 0}, false}}) {
        std::vector<Triangle> tris;
        quad({0, 0, 0}, {10, 0, 0}, {0, 0, 10}, 0, tris);
        quad(c.slab_origin, {3, 0, 0}, {0, 0, 3}, 1, tris);
        EXPECT_EQ(!coplanar_overlaps(tris, names, 0.005f).empty(), c.fights) << c.what;
    }
}

}  // namespace
}  // namespace play::test
