#pragma once
// Meshes generated from a few parameters: boxes, cylinders and wheels, ramps (wedges), quads and
// terrain patches. Every vertex
// gets a position, a normal and texture coordinates; each shape goes into one sub-mesh of the mesh.
// Content describes meshes this way (docs/content.md, "Meshes"); colliders use the result like any mesh.

#include <cstddef>
#include <span>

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
/// The same box with its four top edges chamfered: the top face inset by `bevel.x` and `bevel.z`, the
/// sides ending `bevel.y` below it, a slanted face between (light catches the edge). Each bevel is at
/// most half the box's size on its axis; a bevel of 0 is the plain box.
void add_bevelled_box(Mesh& mesh, Vec3 size, Vec3 bevel, const Placement& at = {});
/// A cylinder of `radius` and full `length` along axis `axis` (0 x, 1 y, 2 z) with `segments` sides
/// (at least 3), smooth around and with flat caps. u runs around the side, v along it; caps map the
/// circle onto 0..1.
void add_cylinder(Mesh& mesh, float radius, float length, int axis, int segments, const Placement& at = {});
/// A wedge in the box of full size `size`: its bottom face and its back face (+z) are full rectangles,
/// its top slopes from the bottom edge at -z up to the top edge at +z.
void add_ramp(Mesh& mesh, Vec3 size, const Placement& at = {});
/// A rectangle of `size` (x by y) in the centre's x-y plane, facing -z.
void add_quad(Mesh& mesh, Vec2 size, const Placement& at = {});

/// One hill of a terrain patch: a smooth bump of `height` (negative: a dip) at (x, z) of the patch,
/// falling to nothing at `radius` from it: height × (1 − (d / radius)²)².
struct Hill {
    Vec2 at{0.0f};
    float radius = 1.0f;
    float height = 0.0f;
};
/// A terrain patch: a block of `size` (x by z) whose top, at y = 0 where no hill is, follows the hills,
/// on a grid of `cells` (x by z, each at least 1); its sides go straight down to its flat bottom at
/// y = -depth. The top's texture coordinates run 0..1 across the patch, smooth normals from the slope.
void add_terrain(Mesh& mesh, Vec2 size, glm::ivec2 cells, float depth, std::span<const Hill> hills,
                 const Placement& at = {});
/// The height of the terrain's top at (x, z) of the patch.
float terrain_height(std::span<const Hill> hills, float x, float z);

/// Registers the "mesh" content kind.
void register_mesh_content();

}  // namespace rw::runtime::mesh_shapes
