// Explosions and debris: the shatter of a mesh into pieces, the blast that pushes "CanDestroy" props,
// the timed removals, the keyboard demolition switches and the contact that sets a shatter off.

#include <gtest/gtest.h>

#include <map>

#include "combat/contact_event.h"
#include "combat/explode_mesh.h"
#include "combat/explosion_control.h"
#include "combat/physical_explosion.h"
#include "combat/plane_destroyer.h"
#include "combat_fixture.h"
#include "platform/render.h"
#include "tests/support/near.h"

namespace combat::test {
namespace {

// Checks demolition by building small scenes, triggering them and inspecting the world afterwards.
// The fixture writes the materials and templates first, then offers helpers: strip builds a mesh,
// shatterable puts it on a crate with ExplodeMesh, pieces collects the results and corner reads
// them back in world space. Some effects are checked straight after the call, such as the pieces
// from DivideMesh, while removals and physics need frames or seconds to pass first. Timed removals
// are bracketed by one check just before the expected moment and one just after it.
class Explosions : public CombatTest {
protected:
    // The base set-up runs first, then the assets are written so that the tests can load or spawn
    // them. Barrel has a collider but no body, so a body found on it later must have come from the
    // blast. Rock has a body but another tag, and without gravity its velocity stays exactly zero
    // unless something pushes it.
    void SetUp() override {
        CombatTest::SetUp();
        content.write("materials/Red.json", R"({"kind":"material","shader":"Standard"})");
        content.write("materials/Blue.json", R"({"kind":"material","shader":"Standard"})");
        content.write("templates/Barrel.json",
                      R"({"kind":"template","root":{"name":"Barrel","tag":"CanDestroy","components":[
                          {"$type":"BoxCollider"}]}})");
        content.write("templates/Rock.json", R"({"kind":"template","root":{"name":"Rock","tag":"Scenery",
                          "components":[{"$type":"BoxCollider"},{"$type":"RigidBody","use_gravity":false}]}})");
        // A "CanDestroy" child on a body of its own parent.
        content.write("templates/Cart.json", R"({"kind":"template","root":{"name":"Cart","components":[
                          {"$type":"RigidBody","use_gravity":false}],"children":[{"name":"Load","tag":"CanDestroy",
                          "components":[{"$type":"BoxCollider"}]}]}})");
    }
    // Casting to a reference makes a wrong asset kind throw std::bad_cast here instead of handing
    // a null pointer to the renderer.
    rw::Material& material(const std::string& name) {
        return dynamic_cast<rw::Material&>(world->content().load_asset("materials/" + name + ".json"));
    }

    /// A mesh of `triangles[s]` triangles in sub-mesh s, each its own three vertices on a row along x.
    static rw::Mesh& strip(std::initializer_list<std::uint32_t> triangles) {
        rw::Mesh& mesh = rw::Mesh::create("Strip");
        for (const std::uint32_t count : triangles) {
            std::vector<std::uint32_t> indices;
            for (std::uint32_t t = 0; t < count; ++t) {
                // Vertices are numbered through the whole mesh, not per sub-mesh. With strip({12,
                // 4}) the first sub-mesh uses vertices 0 to 35 and the second starts at 36. The
                // index also serves as x, so no two triangles share a place and a mixed-up corner
                // shows.
                const auto first = static_cast<std::uint32_t>(mesh.positions.size());
                const float x = static_cast<float>(first);
                for (const rw::Vec3 p : {rw::Vec3{x, 0, 0}, rw::Vec3{x + 1, 0, 0}, rw::Vec3{x, 1, 0.5f}}) {
                    mesh.positions.push_back(p);
                    mesh.normals.emplace_back(0, 0, -1);
                    mesh.uvs.emplace_back(p.x, p.y);
                }
                indices.insert(indices.end(), {first, first + 1, first + 2});
            }
            // The current count of sub-meshes is the index of the next one, so each pass of the
            // outer loop appends one.
            mesh.set_triangles(indices, mesh.submeshes.size());
        }
        return mesh;
    }

    // The crate stands away from the origin and is turned by 90 degrees, so a piece left in local
    // space or missing the rotation would fail the corner checks. Red belongs to sub-mesh 0 and
    // Blue to sub-mesh 1; a mesh with one sub-mesh leaves Blue unused.
    rw::SceneObject& shatterable(rw::Mesh& mesh, rw::Vec3 scale = {1, 1, 1}) {
        rw::SceneObject& object = world->create_object("Crate");
        object.transform().set_position_and_rotation({5, 3, 7}, rw::math::euler(0.0f, 90.0f, 0.0f));
        object.transform().set_local_scale(scale);
        object.add_component<rw::MeshFilter>().mesh = &mesh;
        auto& renderer = object.add_component<rw::MeshRenderer>();
        renderer.materials = {&material("Red"), &material("Blue")};
        object.add_component<ExplodeMesh>();
        return object;
    }
    // Looks at scene roots only, so a piece made as a child of another object would not be found.
    // The order of the roots is kept, and the first test depends on it to tell the sub-meshes
    // apart.
    std::vector<rw::SceneObject*> pieces() const {
        std::vector<rw::SceneObject*> found;
        for (rw::SceneObject* root : world->scene_roots())
            if (root->name().starts_with("Tri")) found.push_back(root);
        return found;
    }
    /// Where the piece shows corner `j` of its triangle, in world space.
    static rw::Vec3 corner(const rw::SceneObject& piece, std::size_t j) {
        // The piece's own scale is left out of the sum, so the result is its world position only
        // while that scale is one.
        const rw::Mesh& mesh = *piece.get_component<rw::MeshFilter>()->mesh;
        return piece.transform().position() + piece.transform().rotation() * mesh.positions[j];
    }
};

TEST_F(Explosions, APieceForEveryTriangleNamedWithinItsSubMesh) {
    rw::Mesh& mesh = strip({12, 4});
    rw::SceneObject& crate = shatterable(mesh);
    const rw::Transform& own = crate.transform();
    // Position and rotation are copied by value because the crate is gone after the later frames,
    // while the velocity check still needs the origin.
    const rw::Vec3 origin = own.position();
    const rw::Quat turn = own.rotation();
    crate.get_component<ExplodeMesh>()->DivideMesh();

    const std::vector<rw::SceneObject*> found = pieces();
    ASSERT_EQ(found.size(), 16u);
    std::map<std::string, int> names;
    for (std::size_t p = 0; p < found.size(); ++p) {
        const rw::SceneObject& piece = *found[p];
        // Pieces are expected in sub-mesh order: 0 to 11 come from the twelve triangles of the
        // first, 12 to 15 from the four of the second.
        const std::size_t submesh = p < 12 ? 0 : 1;
        SCOPED_TRACE(piece.name() + " of sub-mesh " + std::to_string(submesh));
        ++names[piece.name()];
        const rw::Mesh& made = *piece.get_component<rw::MeshFilter>()->mesh;
        // The triangle is listed twice, the second time with reversed winding, so that the piece
        // can be seen from both sides.
        EXPECT_EQ(made.submeshes, (std::vector<std::vector<std::uint32_t>>{{0, 1, 2, 2, 1, 0}}));
        EXPECT_EQ(piece.get_component<rw::MeshRenderer>()->shared_material(),
                  &material(submesh == 0 ? "Red" : "Blue"));
        EXPECT_NE(piece.get_component<rw::BoxCollider>(), nullptr);
        const auto* body = piece.get_component<rw::RigidBody>();
        ASSERT_NE(body, nullptr);
        EXPECT_FALSE(body->use_gravity);
        EXPECT_EQ(piece.transform().rotation(), turn);
        EXPECT_EQ(piece.parent(), nullptr);
        // The corners stay where the object showed them.
        const std::uint32_t first = mesh.submeshes[submesh][(p - submesh * 12) * 3];
        // The lookup above steps three indices per triangle and restarts at the second sub-mesh:
        // piece 13 gives (13 - 12) * 3 = 3, the start of that sub-mesh's second triangle, which is
        // vertex 39.
        for (std::size_t j = 0; j < 3; ++j) {
            rw::test::expect_near(corner(piece, j), origin + turn * mesh.positions[first + j], 1e-4f);
            rw::test::expect_near(made.normals[j], mesh.normals[first + j]);
        }
        EXPECT_EQ(made.uvs[2], mesh.uvs[first + 2]);
    }
    // Numbering restarts in every sub-mesh, so with 12 and 4 triangles the names Tri0 to Tri3
    // occur twice and Tri4 to Tri11 once.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(names["Tri" + std::to_string(i)], i < 4 ? 2 : 1) << i;

    frames(2);
    EXPECT_EQ(world->find_path("/Crate"), nullptr);
    // Thrown out from the object's position and spun about its up axis, without falling.
    for (const rw::SceneObject* piece : pieces()) {
        const auto* body = piece->get_component<rw::RigidBody>();
        // A positive dot product means that the velocity points away from the crate's old
        // position, whatever the speed.
        EXPECT_GT(glm::dot(body->velocity(), piece->transform().position() - origin), 0.0f) << piece->name();
        // The cross product with the up axis vanishes when the spin has no part along x or z.
        const rw::Vec3 spin = body->angular_velocity();
        EXPECT_NEAR(glm::length(glm::cross(spin, rw::Vec3{0, 1, 0})), 0.0f, 1e-3f) << piece->name();
    }
}

TEST_F(Explosions, TheObjectsXScaleScalesThePieceAlongEveryAxis) {
    rw::Mesh& mesh = strip({1});
    // Only x is scaled, yet all axes are expected to double: the corner (0, 1, 0.5) must appear at
    // (0, 2, 1) before the turn. As the piece's own scale is checked to be one, the doubling has
    // to be in its vertices.
    rw::SceneObject& crate = shatterable(mesh, {2, 1, 1});
    const rw::Vec3 origin = crate.transform().position();
    const rw::Quat turn = crate.transform().rotation();
    crate.get_component<ExplodeMesh>()->DivideMesh();
    const std::vector<rw::SceneObject*> found = pieces();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->transform().local_scale(), rw::Vec3(1, 1, 1));
    for (std::size_t j = 0; j < 3; ++j)
        rw::test::expect_near(corner(*found[0], j), origin + turn * (mesh.positions[j] * 2.0f), 1e-4f);
}

TEST_F(Explosions, AMeshWithoutANormalOrTextureCoordinateForEveryVertexIsLeftWhole) {
    struct Fault {
        const char* what;
        void (*spoil)(rw::Mesh&);
        const char* message;
    };
    // Every round damages a fresh mesh of one triangle in one way, and the message names the
    // number found: removing one of three normals leaves 2, clearing the texture coordinates
    // leaves 0. Index 7 lies beyond the last vertex, 2, and two indices do not make a triangle.
    for (const Fault& f :
         {Fault{"normals", [](rw::Mesh& m) { m.normals.pop_back(); }, "2 normals"},
          Fault{"uvs", [](rw::Mesh& m) { m.uvs.clear(); }, "0 texture coordinates"},
          Fault{"index", [](rw::Mesh& m) { m.submeshes[0][1] = 7; }, "past its 3 vertices"},
          Fault{"partial", [](rw::Mesh& m) { m.submeshes[0].pop_back(); }, "not whole triangles"}}) {
        SCOPED_TRACE(f.what);
        rw::Mesh& mesh = strip({1});
        f.spoil(mesh);
        rw::SceneObject& crate = shatterable(mesh);
        crate.get_component<ExplodeMesh>()->DivideMesh();
        EXPECT_TRUE(pieces().empty());
        EXPECT_EQ(capture->count(f.message), 1u) << capture->last();
        // The crate was left whole, so it is removed by hand, with a frame for the removal to take
        // effect before the next round.
        rw::destroy(crate);
        frames(1);
    }
}

TEST_F(Explosions, TheBlastGivesCanDestroyPropsABodyAndPushesThemUntilItIsGone) {
    rw::SceneObject& barrel = spawn("Barrel", {3, 1, 0});
    rw::SceneObject& rock = spawn("Rock", {-3, 1, 0});
    rw::SceneObject& cart = spawn("Cart", {0, 1, 3});
    rw::SceneObject& far = spawn("Barrel", {0, 1, 30});
    rw::SceneObject& blast = world->create_object("Blast");
    blast.transform().set_position({0, 1, 0});
    auto& explosion = blast.add_component<PhysicalExplosion>();
    // Radius and Force are set before the first frame runs. At 10 the radius takes in the three
    // props 3 units away and leaves out the far barrel at 30.
    explosion.Radius = 10.0f;
    explosion.Force = 500.0f;
    frames(1);

    ASSERT_NE(barrel.get_component<rw::RigidBody>(), nullptr);
    EXPECT_EQ(far.get_component<rw::RigidBody>(), nullptr);
    // The prop whose body sits on its parent gains one of its own, and that one is pushed.
    rw::SceneObject& load = *cart.find_child("Load");
    ASSERT_NE(load.get_component<rw::RigidBody>(), nullptr);
    frames(2);
    EXPECT_GT(barrel.get_component<rw::RigidBody>()->velocity().x, 0.0f);
    EXPECT_GT(load.get_component<rw::RigidBody>()->velocity().z, 0.0f);
    // The rock is as near as the barrel and already has a body, so the tag alone keeps it still.
    EXPECT_EQ(rock.get_component<rw::RigidBody>()->velocity(), rw::Vec3(0.0f));

    seconds(0.15);
    EXPECT_NE(world->find_path("/Blast"), nullptr);
    seconds(0.1);
    EXPECT_EQ(world->find_path("/Blast"), nullptr);
}

TEST_F(Explosions, ABlastOfRadiusZeroTouchesNothingAndIsGoneAfterItsLife) {
    rw::SceneObject& barrel = spawn("Barrel", {0, 1, 0});
    rw::SceneObject& blast = world->create_object("Blast");
    blast.transform().set_position({0, 1, 0});
    // Radius keeps its default here. The barrel stands exactly at the blast's centre, so not even
    // a prop at distance zero may gain a body.
    blast.add_component<PhysicalExplosion>().Force = 500.0f;
    seconds(0.15);
    EXPECT_EQ(barrel.get_component<rw::RigidBody>(), nullptr);
    EXPECT_NE(world->find_path("/Blast"), nullptr);
    seconds(0.1);
    EXPECT_EQ(world->find_path("/Blast"), nullptr);
}

TEST_F(Explosions, APlaneIsRemovedFiveSecondsAfterItStarts) {
    world->create_object("Plane").add_component<PlaneDestroyer>();
    seconds(4.9);
    EXPECT_NE(world->find_path("/Plane"), nullptr);
    seconds(0.2);
    EXPECT_EQ(world->find_path("/Plane"), nullptr);
}

TEST_F(Explosions, HeldKeysShowTheExplosionsAndSwapTheWallsForGood) {
    auto& control = world->create_object("Demolition").add_component<ExplosionControl>();
    const auto make = [&](const char* name, bool active) {
        rw::SceneObject& o = world->create_object(name);
        o.set_active(active);
        return &o;
    };
    control.explosion1 = make("Explosion1", false);
    control.explosion2 = make("Explosion2", false);
    control.wall1 = make("Wall1", true);
    control.wall2 = make("Wall2", false);
    struct Step {
        rw::Key key;
        bool explosion1, explosion2, wall1, wall2;
    };
    // The rows build on one another, as nothing is reset between them: W has already swapped the
    // walls when Q shows the first explosion, and E adds the second while the first stays on.
    for (const Step& s :
         {Step{rw::Key::W, false, false, false, true}, Step{rw::Key::Q, true, false, false, true},
          Step{rw::Key::E, true, true, false, true}}) {
        SCOPED_TRACE(static_cast<int>(s.key));
        world->set_key(s.key, true);
        frames(1);
        world->set_key(s.key, false);
        frames(1);  // released: nothing switches back
        EXPECT_EQ(control.explosion1->active_self(), s.explosion1);
        EXPECT_EQ(control.explosion2->active_self(), s.explosion2);
        EXPECT_EQ(control.wall1->active_self(), s.wall1);
        EXPECT_EQ(control.wall2->active_self(), s.wall2);
    }
}

TEST_F(Explosions, AFastContactWithATaggedObjectShattersOnce) {
    rw::SceneObject& crate = shatterable(strip({2}));
    auto& trigger = crate.add_component<ContactEvent>();
    trigger.tags = {"Player", "EnemyCollider"};
    trigger.minimum_speed = 5.0f;
    // The call is stored as a component handle and a method name, with no arguments.
    trigger.on_contact = {{crate.get_component<ExplodeMesh>()->handle(), "DivideMesh", {}}};
    rw::SceneObject& car = player({0, 0, 20});
    rw::SceneObject& rock = spawn("Rock", {0, 1, 30});
    frames(1);
    contact(crate, rock, 50.0f);  // another tag
    contact(crate, car, 4.0f);    // too slow
    EXPECT_TRUE(pieces().empty());
    contact(crate, car, 6.0f);
    // No frame runs between the two fast contacts, so the second arrives before the crate can be
    // cleared away. The mesh has two triangles, and shattering twice would leave four pieces.
    contact(crate, car, 6.0f);
    EXPECT_EQ(pieces().size(), 2u);
}

}  // namespace
}  // namespace combat::test
