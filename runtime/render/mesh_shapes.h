#pragma once
// Meshes generated from a few parameters: boxes, cylinders and wheels, ramps and quads. Every vertex
// gets a position, a normal and texture coordinates; each shape goes into one sub-mesh of the mesh.
// Content describes meshes this way (docs/content.md, "Meshes"); colliders use the result like any mesh.

#include <cstddef>

#include "platform/render.h"

namespace rw::runtime::mesh_shapes {

/// Where a shape sits in its mesh: its centre, its rotation and the sub-mesh its triangles go into.
struct Placement {
    Vec3 center{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    std::size_t submesh = 0;
};

/// A box of full size `size` around the centre; each face has texture coordinates 0..1.
void add_box(Mesh& mesh, Vec3 size, const Placement& at = {});
/// A cylinder of `radius` and full `length` along axis `axis` (0 x, 1 y, 2 z) with `segments` sides
/// (at least 3), smooth around and with flat caps. u runs around the side, v along it; caps map the
/// circle onto 0..1.
void add_cylinder(Mesh& mesh, float radius, float length, int axis, int segments, const Placement& at = {});
/// A wedge in the box of full size `size`: its bottom face and its back face (+z) are full rectangles,
/// its top slopes from the bottom edge at -z up to the top edge at +z.
void add_ramp(Mesh& mesh, Vec3 size, const Placement& at = {});
/// A rectangle of `size` (x by y) in the centre's x-y plane, facing -z.
void add_quad(Mesh& mesh, Vec2 size, const Placement& at = {});

/// Registers the "mesh" content kind.
void register_mesh_content();

}  // namespace rw::runtime::mesh_shapes
