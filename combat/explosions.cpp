/*
 * Pushes props away from a blast, breaks a mesh into flying triangles and swaps demolition objects
 * by key. PhysicalExplosion sounds when enabled, then pushes tagged props on each update until its
 * timed removal. DivideMesh first asks shatter_fault whether the mesh can be indexed without
 * running out of range, then builds one body per triangle and lastly removes the whole object.
 * ExplosionControl shares no state with either.
 */
#include <array>
#include <string>
#include <vector>

#include "combat/explode_mesh.h"
#include "combat/explosion_control.h"
#include "combat/physical_explosion.h"
#include "platform/audio.h"
#include "platform/debug.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/system.h"

void PhysicalExplosion::on_update() {
    const rw::Vec3 centre = transform().position();
    for (rw::Collider* collider : rw::physics::overlap_sphere(centre, Radius)) {
        rw::SceneObject& prop = collider->object();
        if (!prop.compare_tag("CanDestroy")) continue;
        auto* body = prop.get_component<rw::RigidBody>();
        // Added on the first push and found again on later updates, so a prop needs no body
        // beforehand.
        if (body == nullptr) body = &prop.add_component<rw::RigidBody>();
        body->add_explosion_force(Force, centre, Radius, 0.0f, rw::ForceMode::Force);
    }
    // Asked again every frame; the first request is the one that counts.
    rw::destroy(object(), k_life);
}

// The last argument follows the radius: 10 gives 10 / 16 = 0.625, 16 and above give 1, and
// anything under 3.2 is held at 0.2.
void PhysicalExplosion::on_enable() {
    // A bigger blast sounds bigger: a barrel's (radius 10) is smaller than a bomb's.
    rw::audio::play_sound("explosion", transform().position(), std::clamp(Radius / 16.0f, 0.2f, 1.0f));
}

void PhysicalExplosion::on_debug_draw() {
    rw::debug::draw_sphere(transform().position(), Radius, rw::Color{1.0f, 0.0f, 0.0f, 1.0f}, true);
}

std::string ExplodeMesh::shatter_fault(const rw::Mesh& mesh) {
    const std::size_t vertices = mesh.positions.size();
    // DivideMesh reads all three arrays with the same vertex index, so their lengths must agree.
    if (mesh.normals.size() != vertices || mesh.uvs.size() != vertices)
        return "mesh '" + mesh.name() + "' has " + std::to_string(vertices) + " vertices but " +
               std::to_string(mesh.normals.size()) + " normals and " + std::to_string(mesh.uvs.size()) +
               " texture coordinates; shattering needs one of each for every vertex";
    for (std::size_t s = 0; s < mesh.submeshes.size(); ++s) {
        const std::vector<std::uint32_t>& indices = mesh.submeshes[s];
        // The shatter loop reads three indices a step: with 7 of them, the step at 6 would read
        // past the end.
        if (indices.size() % 3 != 0)
            return "mesh '" + mesh.name() + "' sub-mesh " + std::to_string(s) + " has " +
                   std::to_string(indices.size()) + " indices, not whole triangles";
        // Indices are unsigned, so the upper bound is the one check needed: with 4 vertices, 3
        // passes and 4 is refused.
        for (std::size_t i = 0; i < indices.size(); ++i)
            if (indices[i] >= vertices)
                return "mesh '" + mesh.name() + "' sub-mesh " + std::to_string(s) + " index " +
                       std::to_string(i) + " is " + std::to_string(indices[i]) + ", past its " +
                       std::to_string(vertices) + " vertices";
    }
    return {};
}

void ExplodeMesh::DivideMesh() {
    const auto* filter = get_component<rw::MeshFilter>();
    const auto* renderer = get_component<rw::MeshRenderer>();
    const rw::Mesh* source = filter != nullptr ? filter->mesh.get() : nullptr;
    if (source == nullptr || renderer == nullptr) {
        rw::log_error(name() + "/ExplodeMesh.DivideMesh: needs a MeshFilter with a mesh and a MeshRenderer");
        return;
    }
    // Checked before the first piece is made, so a refused mesh leaves nothing half shattered.
    if (const std::string fault = shatter_fault(*source); !fault.empty()) {
        rw::log_error(name() + "/ExplodeMesh.DivideMesh: " + fault + "; left whole");
        return;
    }
    const rw::Transform& own = transform();
    const rw::Vec3 origin = own.position();
    const rw::Quat rotation = own.rotation();
    const rw::Vec3 up = own.up();
    const float scale = own.local_scale().x;
    for (std::size_t s = 0; s < source->submeshes.size(); ++s) {
        const std::vector<std::uint32_t>& indices = source->submeshes[s];
        // A sub-mesh with no matching slot gets a null material instead of a read past the list.
        rw::Material* material = s < renderer->materials.size() ? renderer->materials[s].get() : nullptr;
        for (std::size_t i = 0; i < indices.size(); i += 3) {
            std::array<rw::Vec3, 3> corner;
            for (std::size_t j = 0; j < 3; ++j) corner[j] = source->positions[indices[i + j]] * scale;
            // The piece stands at the centre of its triangle's bounds, so that its centre of mass (its
            // origin, for a body) is the triangle's: the explosion throws the pieces apart and the torque
            // spins each about itself. Its corners sit where the object showed them.
            const rw::Vec3 centre = (glm::min(glm::min(corner[0], corner[1]), corner[2]) +
                                     glm::max(glm::max(corner[0], corner[1]), corner[2])) *
                                    0.5f;
            const std::string piece_name = "Tri" + std::to_string(i / 3);
            rw::Mesh& mesh = rw::Mesh::create(piece_name);
            for (std::size_t j = 0; j < 3; ++j) {
                const std::uint32_t k = indices[i + j];
                // Corners (0,0,0), (2,0,0) and (0,4,0) have their centre at (1,2,0), so the second
                // is stored as (1,-2,0). The object's scale is already in these numbers, which is
                // why the piece is given none.
                mesh.positions.push_back(corner[j] - centre);
                mesh.normals.push_back(source->normals[k]);
                mesh.uvs.push_back(source->uvs[k]);
            }
            // The second triangle repeats the first in reverse winding, so the piece can be seen
            // from both sides as it tumbles.
            mesh.set_triangles({0, 1, 2, 2, 1, 0});
            mesh.recalculate_bounds();

            rw::SceneObject& piece = rw::create_object(piece_name);
            // `centre` is scaled but not turned, so it is rotated before the origin is added; the
            // piece takes the same rotation to keep its corners in place.
            piece.transform().set_position_and_rotation(origin + rotation * centre, rotation);
            piece.add_component<rw::MeshRenderer>().set_shared_material(material);
            piece.add_component<rw::MeshFilter>().mesh = &mesh;
            piece.add_component<rw::BoxCollider>();
            auto& body = piece.add_component<rw::RigidBody>();
            body.add_explosion_force(k_piece_force, origin, k_piece_radius, 0.0f, rw::ForceMode::Force);
            body.add_torque(up * static_cast<float>(rw::random::range(-10, 10)), rw::ForceMode::Force);
            body.use_gravity = false;
        }
    }
    // Comes last because the loops read the object's mesh and materials throughout.
    rw::destroy(object());
}

void ExplosionControl::on_update() {
    using rw::input::key_held;
    if (key_held(rw::Key::Q) && explosion1) explosion1->set_active(true);
    // The walls are tested separately, so either may be left unset.
    if (key_held(rw::Key::W)) {
        if (wall2) wall2->set_active(true);
        if (wall1) wall1->set_active(false);
    }
    if (key_held(rw::Key::E) && explosion2) explosion2->set_active(true);
}
