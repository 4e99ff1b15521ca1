/*
 * Simulates a water surface of four summed waves, prepares its shader values and answers height
 * queries from the same wave values. Each update advances the scroll offsets and derives the wave
 * constants, then sends them as shader globals. Before a camera renders, a hook finds where its
 * view meets the water and fits a flat grid to that area, sending four corners that place the
 * grid. UpdateParams has to run before the hooks and the height queries, since both rely on the
 * water level and wave values it stores.
 */
#include "ocean/ocean.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "ocean/shader_ids.h"
#include "ocean/vector_helpers.h"
#include "platform/debug.h"
#include "platform/time.h"

namespace Tidewright {

using rw::Mat4;
using rw::Vec2;
using rw::Vec3;
using rw::Vec4;

namespace {

constexpr float k_pi = 3.14159265358979f;
constexpr float k_deg_to_rad = k_pi / 180.0f;
constexpr float k_two_pi = 2.0f * k_pi;
constexpr Vec3 k_up{0.0f, 1.0f, 0.0f};

// Values outside the range stop at its ends and do not wrap: 370 becomes 360, not 10.
float ClampAngle(float degrees) {
    return std::clamp(degrees, 0.0f, 360.0f);
}
float AtLeast(float value, float lowest) {
    return value < lowest ? lowest : value;
}

/// The unit direction of an angle in degrees in the horizontal plane: (x, z).
Vec2 Direction(float degrees) {
    const float radians = degrees * k_deg_to_rad;
    return {std::cos(radians), std::sin(radians)};
}

// The weight is held within 0 to 1, so the result never leaves the span from a to b by
// extrapolation.
float Lerp(float a, float b, float t) {
    return a + (b - a) * std::clamp(t, 0.0f, 1.0f);
}

/// A point transformed by a matrix: applied to (x, y, z, 1), then divided by the fourth component.
Vec3 TransformPoint(const Mat4& m, Vec3 p) {
    const Vec4 h = m * Vec4(p, 1.0f);
    return Vec3(h) / h.w;
}

/// Each component held within the finite floats (an infinity becomes the largest float of its sign).
Vec4 HeldFinite(Vec4 v) {
    constexpr float most = std::numeric_limits<float>::max();
    return glm::clamp(v, Vec4(-most), Vec4(most));
}

// One NaN or infinite component is enough to fail; ComputeGridProjection uses this to keep such
// values away from the shader.
bool IsFinite(const Vec4& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}
bool IsFinite(const Mat4& m) {
    return IsFinite(m[0]) && IsFinite(m[1]) && IsFinite(m[2]) && IsFinite(m[3]);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Settings.

void Ocean::SetWindAngle(float degrees) {
    windAngle = ClampAngle(degrees);
}
// The wave number indexes a four-component vector without a check, so callers must pass 0 to 3.
// The same holds for the other wave setters.
void Ocean::SetWaveAngle(int wave, float degrees) {
    waveAngles[wave] = ClampAngle(degrees);
}
void Ocean::SetWaveSpeed(int wave, float speed) {
    waveSpeeds[wave] = AtLeast(speed, 0.0f);
}
void Ocean::SetWaveScale(int wave, float scale) {
    waveScales[wave] = AtLeast(scale, 0.0f);
}
// A wave length is a divisor in UpdateParams, so the floor is the smallest positive float and not
// 0.
void Ocean::SetWaveLength(int wave, float length) {
    waveLengths[wave] = AtLeast(length, std::numeric_limits<float>::denorm_min());
}
// An exponent of 1 leaves the plain sine shape. Larger ones pull the middle heights down, which
// narrows the crests: a half-height point of 0.5 becomes 0.25 with exponent 2.
void Ocean::SetWaveSharpness(int wave, float sharpness) {
    waveExponents[wave] = AtLeast(sharpness, 1.0f);
}
void Ocean::SetNormalMapAngle0(float degrees) {
    normalMapAngle0 = ClampAngle(degrees);
}
void Ocean::SetNormalMapAngle1(float degrees) {
    normalMapAngle1 = ClampAngle(degrees);
}
void Ocean::SetNormalMapSpeed0(float speed) {
    normalMapSpeed0 = AtLeast(speed, 0.0f);
}
void Ocean::SetNormalMapSpeed1(float speed) {
    normalMapSpeed1 = AtLeast(speed, 0.0f);
}
void Ocean::SetFoamMapAngle(float degrees) {
    foamMapAngle = ClampAngle(degrees);
}
void Ocean::SetFoamMapSpeed(float speed) {
    foamMapSpeed = AtLeast(speed, 0.0f);
}

// The resolution counts vertices, not cells, so 1 gives a grid without triangles. An unchanged
// value returns early because a rebuild fills the whole mesh again.
void Ocean::SetScreenSpaceMeshResolutionX(std::int32_t resolution) {
    const std::int32_t value = std::max<std::int32_t>(resolution, 1);
    if (value == meshResolutionX) return;
    meshResolutionX = value;
    CreateQuadMesh();
}

void Ocean::SetScreenSpaceMeshResolutionY(std::int32_t resolution) {
    const std::int32_t value = std::max<std::int32_t>(resolution, 1);
    if (value == meshResolutionY) return;
    meshResolutionY = value;
    CreateQuadMesh();
}

void Ocean::SetScreenSpaceMeshBoundsSize(float size) {
    const float value = AtLeast(size, 0.0f);
    if (value == meshBoundsSize) return;
    meshBoundsSize = value;
    CreateQuadMesh();
}

void Ocean::SetSceneCameraFarPlane(float distance) {
    sceneCameraFarPlane = AtLeast(distance, 0.0f);
}

// ---------------------------------------------------------------------------------------------------
// Parameters and shader values.

void Ocean::UpdateParams() {
    const float dt = rw::time::delta();
    // The object's height is the lowest level of the water: waves only add to it.
    position = transform().position().y;
    // Each wave adds between 0 and its scale, so with scales of zero or more position + scaleSum
    // is the highest a crest can reach. The frustum test and the projector height both depend on
    // this bound.
    scaleSum = VectorHelpers::Sum(waveScales);

    // Wave angles are relative to the wind, so turning the wind turns all four waves together.
    // Wind 30 and wave angle 100 give a direction of 130 degrees.
    const Vec4 alpha = (Vec4(windAngle) + waveAngles) * k_deg_to_rad;
    // Two directions share one vector: x and y hold the first wave of the pair, z and w the
    // second. WaveHeightAt unpacks them in this order.
    waveDirection01 = {std::cos(alpha.x), std::sin(alpha.x), std::cos(alpha.y), std::sin(alpha.y)};
    waveDirection23 = {std::cos(alpha.z), std::sin(alpha.z), std::cos(alpha.w), std::sin(alpha.w)};
    // Offsets are distances along each wave's direction, added before the wave constant is
    // applied. Adding up steps keeps the phase continuous when a speed changes.
    waveOffsets = waveOffsets + waveSpeeds * dt;
    // A wave length at the setter's floor (the smallest positive float) or a stored 0 makes 2π/L
    // overflow, and 0 × ∞ would make a flat wave's slope factor NaN. Both go to the shader, so they are
    // held to the largest finite float; the stored length stays as set.
    waveConstants = HeldFinite(VectorHelpers::Div(Vec4(k_two_pi), waveLengths));
    // This is the part of the slope that is the same at all points. The height s * (0.5 * sin(a) +
    // 0.5)^e has the slope s * k * e * 0.5 * cos(a) * (0.5 * sin(a) + 0.5)^(e - 1), and the factor
    // before the cosine is stored here. Scale 1, constant 1 and exponent 2 give 1.
    waveDerivativeConstants =
        HeldFinite(VectorHelpers::Mul(VectorHelpers::Mul(waveScales, waveConstants), waveExponents) * 0.5f);

    // The map angles are added to the wind angle as the wave angles are, so the surface detail
    // keeps its heading relative to the waves.
    normalMapOffset0 = normalMapOffset0 + Direction(windAngle + normalMapAngle0) * normalMapSpeed0 * dt;
    normalMapOffset1 = normalMapOffset1 + Direction(windAngle + normalMapAngle1) * normalMapSpeed1 * dt;
    foamMapOffset = foamMapOffset + Direction(windAngle + foamMapAngle) * foamMapSpeed * dt;
}

// The result points from the water towards the light, the reverse of the way the light shines.
// Without a sun the light stands straight overhead.
Vec3 Ocean::LightDirection() const {
    return sun ? -sun->transform().forward() : k_up;
}

void Ocean::SendParamsToShader() {
    const ShaderIds& ids = Ids();
    // Without a material of the expected kind nothing is written, and the globals keep their
    // earlier values.
    if (!mat || !mat->has_property(ids.NormalMap0)) return;
    rw::Material& material = *mat;
    namespace globals = rw::shader_globals;

    globals::set_float(ids.OceanPosition, position);
    globals::set_vector(ids.WaveScales, waveScales);
    globals::set_vector(ids.WaveLengths, waveLengths);
    globals::set_vector(ids.WaveExponents, waveExponents);
    globals::set_vector(ids.WaveOffsets, waveOffsets);
    globals::set_vector(ids.WaveDirection01, waveDirection01);
    globals::set_vector(ids.WaveDirection23, waveDirection23);
    globals::set_vector(ids.WaveConstants, waveConstants);
    globals::set_vector(ids.WaveDerivativeConstants, waveDerivativeConstants);

    const Vec2 tiling0 = material.get_texture_scale(ids.NormalMap0);
    const Vec2 tiling1 = material.get_texture_scale(ids.NormalMap1);
    const Vec2 tilingFoam = material.get_texture_scale(ids.FoamMap);
    // Scaling by the tiling makes uv * tiling + offset equal to (uv + offset) * tiling, so a finer
    // tiling does not change how fast the map moves over the water.
    material.set_texture_offset(ids.NormalMap0, VectorHelpers::Mul(normalMapOffset0, tiling0));
    material.set_texture_offset(ids.NormalMap1, VectorHelpers::Mul(normalMapOffset1, tiling1));
    material.set_texture_offset(ids.FoamMap, VectorHelpers::Mul(foamMapOffset, tilingFoam));

    const Vec3 light = LightDirection();
    // The fourth component is 0 because this is a direction and must not be shifted by a matrix.
    globals::set_vector(ids.LightDir, Vec4(light, 0.0f));

    const rw::Color unlit = material.get_color(ids.DeepWaterColorUnlit);
    const float zenith = material.get_float(ids.DeepWaterIntensityZenith);
    const float horizon = material.get_float(ids.DeepWaterIntensityHorizon);
    const float dark = material.get_float(ids.DeepWaterIntensityDark);
    // The light's height picks the deep water brightness. At 0.25 it lies a quarter of the way
    // from the horizon value to the zenith value, at -0.5 halfway from the horizon value to the
    // dark one; both branches meet at the horizon value, so sunset has no jump.
    const float f = light.y >= 0.0f ? Lerp(horizon, zenith, light.y) : Lerp(horizon, dark, -light.y);
    globals::set_vector(ids.DeepWaterColor, {unlit.r * f, unlit.g * f, unlit.b * f, unlit.a * f});
}

// ---------------------------------------------------------------------------------------------------
// The grid mesh.

void Ocean::FillQuadMesh(rw::Mesh& mesh) const {
    // Stored settings bypass the setters; a resolution below 1 builds an empty grid.
    const std::size_t X = static_cast<std::size_t>(std::max<std::int32_t>(meshResolutionX, 0));
    const std::size_t Y = static_cast<std::size_t>(std::max<std::int32_t>(meshResolutionY, 0));
    // A single row or column sits at 0 (the quotient would be 0 / 0).
    const float spanX = X > 1 ? static_cast<float>(X - 1) : 1.0f;
    const float spanY = Y > 1 ? static_cast<float>(Y - 1) : 1.0f;

    // Vertices run from 0 to 1 on both axes, column after column, so vertex (i, j) has index i * Y
    // + j. With X = 3 and Y = 2 the last one, (2, 1), has index 5 and lies at (1, 1, 0).
    std::vector<Vec3> positions;
    positions.reserve(X * Y);
    for (std::size_t i = 0; i < X; ++i)
        for (std::size_t j = 0; j < Y; ++j)
            positions.emplace_back(static_cast<float>(i) / spanX, static_cast<float>(j) / spanY, 0.0f);

    std::vector<std::uint32_t> indices;
    // A cell needs two rows and two columns. The test also keeps the unsigned X - 1 and Y - 1 in
    // the reserve from wrapping round when a resolution is 0.
    if (X > 1 && Y > 1) {
        indices.reserve(6 * (X - 1) * (Y - 1));
        for (std::size_t i = 0; i + 1 < X; ++i)
            for (std::size_t j = 0; j + 1 < Y; ++j) {
                // The cell's corners are a at (i, j), b one row on, c one column on and d
                // diagonally across. With Y = 3, i = 1 and j = 0 they are 3, 4, 6 and 7, giving
                // the triangles 3, 4, 7 and 3, 7, 6, which turn the same way and so face the same
                // side.
                const auto a = static_cast<std::uint32_t>(i * Y + j);
                const std::uint32_t b = a + 1;
                const auto c = static_cast<std::uint32_t>((i + 1) * Y + j);
                const std::uint32_t d = c + 1;
                indices.insert(indices.end(), {a, b, d, a, d, c});
            }
    }

    mesh.set_name("Ocean Mesh");
    // A refilled mesh may still hold data sized for the previous grid, so it is cleared before the
    // new positions and triangles go in.
    mesh.normals.clear();
    mesh.uvs.clear();
    mesh.submeshes.clear();
    mesh.positions = std::move(positions);
    mesh.set_triangles(std::move(indices));
    // The bounds come from the setting and not from the vertices, because the 0 to 1 positions do
    // not say where the water lies in the world.
    mesh.bounds = rw::Bounds{Vec3(0.0f), Vec3(meshBoundsSize)};
}

void Ocean::CreateQuadMesh() {
    // Before on_start there is no filter. A resolution set that early is only stored, and on_start
    // then builds the grid with it.
    if (!meshFilter) return;
    // Rebuilds refill the mesh this component made, so they do not pile up meshes.
    rw::Mesh* mesh = m_builtMesh.mesh.get();
    if (mesh == nullptr) {
        mesh = &rw::Mesh::create("Ocean Mesh");
        m_builtMesh.mesh = mesh;
    }
    FillQuadMesh(*mesh);
    // The built mesh replaces whatever the filter held, including a mesh that came with the scene
    // and that on_start had kept.
    meshFilter->mesh = mesh;
}

// ---------------------------------------------------------------------------------------------------
// Where the view meets the water.

void Ocean::IntersectFrustumWaterPlane(const rw::Camera& cam, std::vector<Vec3>& points) const {
    const float n = cam.near_clip_plane;
    const float f = cam.far_clip_plane;
    // Corners 0 to 3 lie on the near plane and 4 to 7 on the far plane, both in the order bottom
    // left, top left, top right, bottom right. The edge table relies on this order.
    const Vec3 c[8] = {
        cam.viewport_to_world_point({0.0f, 0.0f, n}), cam.viewport_to_world_point({0.0f, 1.0f, n}),
        cam.viewport_to_world_point({1.0f, 1.0f, n}), cam.viewport_to_world_point({1.0f, 0.0f, n}),
        cam.viewport_to_world_point({0.0f, 0.0f, f}), cam.viewport_to_world_point({0.0f, 1.0f, f}),
        cam.viewport_to_world_point({1.0f, 1.0f, f}), cam.viewport_to_world_point({1.0f, 0.0f, f}),
    };
    points.clear();
    // Four near edges, four far edges, then the four that join the two planes. Each edge can give
    // one point for each of two heights, so the list holds at most 24.
    static constexpr int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                         {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (const auto& e : edges) IntersectFrustumEdgeWaterPlane(c[e[0]], c[e[1]], points);
}

void Ocean::IntersectFrustumEdgeWaterPlane(Vec3 start, Vec3 end, std::vector<Vec3>& points) const {
    const Vec3 v = end - start;
    const float len = glm::length(v);
    const Vec3 dir = v / len;
    // Both the crest level and the rest level are tested, since a camera may see only the crests.
    // With a scale sum of 0 the levels coincide and a point is stored twice, which does not alter
    // a bounding box.
    for (const float h : {position + scaleSum, position}) {
        // A level edge never crosses a horizontal plane, and the division below would be by zero.
        if (dir.y == 0.0f) continue;
        // The direction has unit length, so t is a distance along the edge. From height 10,
        // falling 0.5 per unit, the level 2 is reached at t = 16.
        const float t = (h - start.y) / dir.y;
        // A crossing at the edge's end counts, one at its start does not. (A zero-length edge has a
        // NaN direction and never passes.)
        if (t > 0.0f && t <= len) {
            const Vec3 q = start + dir * t;
            // Crossings at crest level are dropped to the rest level, so that all points lie in
            // the one plane the grid is fitted to.
            points.emplace_back(q.x, position, q.z);
        }
    }
}

std::vector<Vec3> Ocean::ProjectPointsToNdc(const Mat4& viewProj, std::span<const Vec3> points) {
    std::vector<Vec3> ndc(points.size());
    ProjectPointsToNdc(viewProj, points, ndc);
    return ndc;
}

void Ocean::ProjectPointsToNdc(const Mat4& viewProj, std::span<const Vec3> points, std::span<Vec3> ndc) {
    // The shorter span sets the count; entries of ndc beyond it keep their old values.
    for (std::size_t i = 0; i < points.size() && i < ndc.size(); ++i)
        ndc[i] = TransformPoint(viewProj, points[i]);
}

// Builds the matrix that stretches the points' box to 0 to 1 in x and y and leaves z alone. For x
// from -0.5 to 1.5 the scale is 0.5 and the shift 0.25, so the ends land on 0 and 1. A box without
// width or height would divide by zero, so ComputeGridProjection rules it out before calling.
Mat4 Ocean::MapNdcBoundingBoxToFullscreen(std::span<const Vec3> points) {
    if (points.empty()) return Mat4(1.0f);
    Vec3 lo = points.front();
    Vec3 hi = points.front();
    for (const Vec3& p : points) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    const float sx = hi.x - lo.x;
    const float sy = hi.y - lo.y;
    Mat4 r(1.0f);  // columns: r[column][row]
    r[0][0] = 1.0f / sx;
    r[3][0] = -lo.x / sx;
    r[1][1] = 1.0f / sy;
    r[3][1] = -lo.y / sy;
    return r;
}

bool Ocean::ComputeGridProjection(const Mat4& proj, Vec3 eye, Vec3 forward, std::span<const Vec3> points,
                                  GridProjection& out) const {
    // The projector: the camera's eye lifted to at least 10 units above the highest crest, looking at
    // a point 5 units in front of the camera.
    const float height = std::max(position + scaleSum + 10.0f, eye.y);
    // For water at 0 with a scale sum of 2, an eye at height 3 is lifted to 12, while an eye at 50
    // stays where it is. The lift keeps the projector above the waves even when the camera is
    // under water.
    const Vec3 E{eye.x, height, eye.z};
    const Vec3 T = eye + 5.0f * forward;
    const Vec3 f = glm::normalize(T - E);
    const Vec3 side = glm::cross(k_up, f);
    // A vertical look direction leaves the projector without a side axis (and T on E without any).
    if (!(glm::dot(side, side) > 0.0f)) return false;
    const Vec3 r = glm::normalize(side);
    const Vec3 u = glm::normalize(glm::cross(f, r));
    // The columns are the projector's axes and position, so M goes from its view space to the
    // world. The third column is -f because a view looks along its negative z axis.
    const Mat4 M(Vec4(r, 0.0f), Vec4(u, 0.0f), Vec4(-f, 0.0f), Vec4(E, 1.0f));
    const Mat4 V = glm::inverse(M);
    // The camera's own projection is kept; only the place and heading of the viewer differ.
    const Mat4 VP = proj * V;

    // Points behind the projector would come out mirrored by the division; the grid cannot reach them.
    Vec3 ahead[32];
    std::size_t count = 0;
    for (const Vec3& p : points) {
        // This is the fourth component of VP * p, the divisor of the projection. Computing it
        // first sorts out points that are not in front of the projector.
        const float w = VP[0][3] * p.x + VP[1][3] * p.y + VP[2][3] * p.z + VP[3][3];
        // The array has room for 32 points and the frustum test gives at most 24, so the count
        // test only matters for other callers.
        if (w > 0.0f && count < std::size(ahead)) ahead[count++] = p;
    }
    if (count == 0) return false;
    Vec3 projected[std::size(ahead)];
    const std::span<Vec3> ndc(projected, count);
    ProjectPointsToNdc(VP, std::span<const Vec3>(ahead, count), ndc);
    Vec3 lo = ndc.front();
    Vec3 hi = ndc.front();
    for (const Vec3& p : ndc) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    // A box with no width or height has no inverse. Writing the test as a negated comparison makes
    // it reject a NaN difference too.
    if (!(hi.x - lo.x > 0.0f) || !(hi.y - lo.y > 0.0f)) return false;
    const Mat4 R = MapNdcBoundingBoxToFullscreen(ndc);
    // G runs the other way, from the 0 to 1 grid back to the world, so each grid corner can be
    // followed as a ray.
    const Mat4 G = glm::inverse(R * VP);

    static constexpr Vec2 grid[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    for (int k = 0; k < 4; ++k) {
        // Depths -1 and 1 give two points on the line of sight through this grid corner, and the
        // line between them is then met with the water plane.
        const Vec3 n = TransformPoint(G, {grid[k].x, grid[k].y, -1.0f});
        const Vec3 m = TransformPoint(G, {grid[k].x, grid[k].y, 1.0f});
        const Vec3 d = glm::normalize(m - n);
        // A ray level with the water never meets it; t = 0 then leaves the corner at the ray's
        // start.
        const float t = d.y != 0.0f ? (position - n.y) / d.y : 0.0f;
        // The meeting point is used whatever the sign of t.
        const Vec3 q = n + d * t;
        // The corners are stored in the projector's view space, the space that invView leads out
        // of.
        out.corners[k] = Vec4(TransformPoint(V, q), 0.0f);
        out.rayStart[k] = n;
        out.planePoint[k] = q;
        // The sign is kept only for the debug lines; the corners do not depend on it.
        out.ahead[k] = t > 0.0f;
    }
    out.proj = proj;
    out.invView = M;
    // Overflow or a singular matrix would show up as a value that is not finite, and one such
    // value rejects the whole result.
    return IsFinite(out.proj) && IsFinite(out.invView) && IsFinite(out.corners[0]) &&
           IsFinite(out.corners[1]) && IsFinite(out.corners[2]) && IsFinite(out.corners[3]);
}

void Ocean::PreRender(rw::Camera& cam) {
    // The far plane is saved before it can be changed, and before any early return, because
    // PostRender puts it back for each scene view. There is one slot, so it holds the value of the
    // camera that came last.
    farPlaneDuringRendering = cam.far_clip_plane;
    // This comes before the main camera test, so a scene view gets its far plane even when the
    // grid is made for the main camera only. The frustum below then reaches to the new distance.
    if (sceneCameraFixFarPlane && cam.scene_view) cam.far_clip_plane = sceneCameraFarPlane;
    if (mainCameraOnly && &cam != rw::Camera::main()) return;

    IntersectFrustumWaterPlane(cam, m_points);
    if (m_points.empty()) return;
    GridProjection grid;
    // A degenerate view writes nothing, like a view without water: the values of the last camera stay.
    if (!ComputeGridProjection(cam.projection_matrix(), cam.transform().position(), cam.transform().forward(),
                               m_points, grid))
        return;

    const ShaderIds& ids = Ids();
    namespace globals = rw::shader_globals;
    // The values are global and describe one camera's view, so they are written again for each
    // camera that sees water.
    globals::set_matrix(ids.Proj, grid.proj);
    globals::set_matrix(ids.InvView, grid.invView);
    globals::set_vector(ids.ViewCorner0, grid.corners[0]);
    globals::set_vector(ids.ViewCorner1, grid.corners[1]);
    globals::set_vector(ids.ViewCorner2, grid.corners[2]);
    globals::set_vector(ids.ViewCorner3, grid.corners[3]);

    // Each line covers the first half of the ray from its start to the water, and rays that meet
    // the plane behind their start are left out. Corners 0 to 3 are red, green, blue and black.
    if (DebugMode) {
        static constexpr rw::Color colours[4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {0, 0, 0, 1}};
        for (int k = 0; k < 4; ++k)
            if (grid.ahead[k])
                rw::debug::draw_line(grid.rayStart[k],
                                     grid.rayStart[k] + (grid.planePoint[k] - grid.rayStart[k]) * 0.5f,
                                     colours[k]);
    }
}

void Ocean::PostRender(rw::Camera& cam) {
    // When PreRender did not change the far plane this writes back the same value, so the flag
    // need not be tested again.
    if (cam.scene_view) cam.far_clip_plane = farPlaneDuringRendering;
}

void Ocean::on_debug_draw() {
    if (!DebugMode) return;
    rw::Camera* main = rw::Camera::main();
    if (main == nullptr) return;
    // A local list is used so that the drawing does not disturb the points PreRender keeps in
    // m_points.
    std::vector<Vec3> points;
    IntersectFrustumWaterPlane(*main, points);
    for (const Vec3& p : points) rw::debug::draw_sphere(p, 1.0f, {1, 0, 0, 1});
}

// ---------------------------------------------------------------------------------------------------
// Height queries.

WaveSet Ocean::Waves() const {
    // Directions, offsets, constants and position date from the last UpdateParams, while scales
    // and exponents are the current settings. A new wave angle therefore reaches the queries only
    // after the next update.
    return WaveSet{waveDirection01, waveDirection23, waveOffsets, waveConstants,
                   waveScales,      waveExponents,   position};
}

// Adds the four waves at one spot to the water level. A single wave of scale 2, constant 1,
// exponent 1, offset 0 and direction (1, 0) gives about 2 at x = π/2, 1 at x = 0 and 0 at x =
// -π/2.
float WaveHeightAt(const WaveSet& waves, float x, float z) {
    const Vec2 p{x, z};
    const Vec2 D0 = VectorHelpers::GetXY(waves.direction01);
    const Vec2 D1 = VectorHelpers::GetZW(waves.direction01);
    const Vec2 D2 = VectorHelpers::GetXY(waves.direction23);
    const Vec2 D3 = VectorHelpers::GetZW(waves.direction23);
    // Written out so the batch query can repeat the same operations in the same order.
    const Vec4 d{D0.x * p.x + D0.y * p.y, D1.x * p.x + D1.y * p.y, D2.x * p.x + D2.y * p.y,
                 D3.x * p.x + D3.y * p.y};
    const Vec4 theta = VectorHelpers::Mul(d + waves.offsets, waves.constants);
    // The sine is moved from -1 to 1 into 0 to 1 before the power, since a negative base with a
    // fractional exponent would give NaN.
    const Vec4 w = VectorHelpers::Sin(theta) * 0.5f + Vec4(0.5f);
    Vec4 terms = VectorHelpers::Mul(waves.scales, VectorHelpers::Pow(w, waves.exponents));
    // A flat wave adds nothing, also where its phase overflows (a wave length at its floor gives a wave
    // number of the largest float): 0 × sin(∞) would make the whole height NaN.
    for (int i = 0; i < 4; ++i)
        if (waves.scales[i] == 0.0f) terms[i] = 0.0f;
    return VectorHelpers::Sum(terms) + waves.position;
}

float Ocean::GetHeightAt(Vec3 point) const {
    // The point's own height plays no part; the result is the height of the water above or below
    // it.
    return WaveHeightAt(Waves(), point.x, point.z);
}

void Ocean::GetHeightsAt(std::span<const float> xs, std::span<const float> zs,
                         std::span<float> heights) const {
    // The shortest span limits the work, so heights beyond the count are left as they were.
    const std::size_t count = std::min({xs.size(), zs.size(), heights.size()});
    WaveHeightsAt(Waves(), xs.data(), zs.data(), heights.data(), count);
}

void Ocean::GetHeightsAt(std::span<const Vec3> points, std::span<float> heights) const {
    // One set of waves serves all chunks, so the heights belong to the same moment.
    const WaveSet waves = Waves();
    const std::size_t count = std::min(points.size(), heights.size());
    constexpr std::size_t chunk = 256;
    float xs[chunk];
    float zs[chunk];
    // The batch query wants x and z in separate arrays, so points are copied in blocks that fit on
    // the stack without an allocation. For 600 points the blocks hold 256, 256 and 88.
    for (std::size_t first = 0; first < count; first += chunk) {
        const std::size_t n = std::min(chunk, count - first);
        for (std::size_t i = 0; i < n; ++i) {
            xs[i] = points[first + i].x;
            zs[i] = points[first + i].z;
        }
        WaveHeightsAt(waves, xs, zs, heights.data() + first, n);
    }
}

// ---------------------------------------------------------------------------------------------------
// Lifecycle.

void Ocean::on_create() {
    // The components are added only when missing, so that on_start finds both and the scene's own
    // ones are kept.
    if (get_component<rw::MeshRenderer>() == nullptr) object().add_component<rw::MeshRenderer>();
    if (get_component<rw::MeshFilter>() == nullptr) object().add_component<rw::MeshFilter>();
}

void Ocean::on_enable() {
    // The callbacks hold this object's address, so on_disable has to remove them before the object
    // goes away.
    m_preCullHook = rw::Camera::add_pre_cull_hook(*this, [this](rw::Camera& cam) { PreRender(cam); });
    m_postRenderHook = rw::Camera::add_post_render_hook(*this, [this](rw::Camera& cam) { PostRender(cam); });
}

void Ocean::on_disable() {
    rw::Camera::remove_hook(m_preCullHook);
    rw::Camera::remove_hook(m_postRenderHook);
    // The stored ids are reset so that they no longer name hooks that have been removed.
    m_preCullHook = rw::CameraHookId::None;
    m_postRenderHook = rw::CameraHookId::None;
}

void Ocean::on_start() {
    meshRenderer = get_component<rw::MeshRenderer>();
    meshFilter = get_component<rw::MeshFilter>();
    // A mesh already on the filter is kept; the grid is built only for an empty one.
    if (meshFilter && !meshFilter->mesh) CreateQuadMesh();
}

void Ocean::on_update() {
    // The comparison picks up a material changed at run time and avoids setting the same one each
    // frame.
    if (meshRenderer && meshRenderer->shared_material() != mat.get())
        meshRenderer->set_shared_material(mat.get());
    // The update runs first, so the shader gets this frame's offsets and not the last frame's.
    UpdateParams();
    SendParamsToShader();
}

void Ocean::reflect(rw::Reflect<Ocean>& r) {
    r.field("mat", &Ocean::mat)
        .field("sun", &Ocean::sun)
        .field("windAngle", &Ocean::windAngle)
        .field("waveAngles", &Ocean::waveAngles)
        .field("waveSpeeds", &Ocean::waveSpeeds)
        .field("waveScales", &Ocean::waveScales)
        .field("waveLengths", &Ocean::waveLengths)
        .field("waveExponents", &Ocean::waveExponents)
        .field("normalMapAngle0", &Ocean::normalMapAngle0)
        .field("normalMapAngle1", &Ocean::normalMapAngle1)
        .field("normalMapSpeed0", &Ocean::normalMapSpeed0)
        .field("normalMapSpeed1", &Ocean::normalMapSpeed1)
        .field("foamMapAngle", &Ocean::foamMapAngle)
        .field("foamMapSpeed", &Ocean::foamMapSpeed)
        .field("meshResolutionX", &Ocean::meshResolutionX)
        .field("meshResolutionY", &Ocean::meshResolutionY)
        .field("meshBoundsSize", &Ocean::meshBoundsSize)
        .field("mainCameraOnly", &Ocean::mainCameraOnly)
        .field("sceneCameraFixFarPlane", &Ocean::sceneCameraFixFarPlane)
        .field("sceneCameraFarPlane", &Ocean::sceneCameraFarPlane);

    r.property("OceanMaterial", &Ocean::GetOceanMaterial, &Ocean::SetOceanMaterial)
        .property("SunLight", &Ocean::GetSunLight, &Ocean::SetSunLight)
        .property("WindAngle", &Ocean::GetWindAngle, &Ocean::SetWindAngle);
    // The callbacks are kept after the loop ends, so they capture i by value. The loop registers
    // names such as WaveAngle0 to WaveAngle3, each bound to one component of a vector.
    for (int i = 0; i < 4; ++i) {
        const std::string n = std::to_string(i);
        r.property(
            "WaveAngle" + n, [i](const Ocean& o) { return o.GetWaveAngle(i); },
            [i](Ocean& o, float v) { o.SetWaveAngle(i, v); });
        r.property(
            "WaveSpeed" + n, [i](const Ocean& o) { return o.GetWaveSpeed(i); },
            [i](Ocean& o, float v) { o.SetWaveSpeed(i, v); });
        r.property(
            "WaveScale" + n, [i](const Ocean& o) { return o.GetWaveScale(i); },
            [i](Ocean& o, float v) { o.SetWaveScale(i, v); });
        r.property(
            "WaveLength" + n, [i](const Ocean& o) { return o.GetWaveLength(i); },
            [i](Ocean& o, float v) { o.SetWaveLength(i, v); });
        r.property(
            "WaveSharpness" + n, [i](const Ocean& o) { return o.GetWaveSharpness(i); },
            [i](Ocean& o, float v) { o.SetWaveSharpness(i, v); });
    }
    r.property("NormalMapAngle0", &Ocean::GetNormalMapAngle0, &Ocean::SetNormalMapAngle0)
        .property("NormalMapAngle1", &Ocean::GetNormalMapAngle1, &Ocean::SetNormalMapAngle1)
        .property("NormalMapSpeed0", &Ocean::GetNormalMapSpeed0, &Ocean::SetNormalMapSpeed0)
        .property("NormalMapSpeed1", &Ocean::GetNormalMapSpeed1, &Ocean::SetNormalMapSpeed1)
        .property("FoamMapAngle", &Ocean::GetFoamMapAngle, &Ocean::SetFoamMapAngle)
        .property("FoamMapSpeed", &Ocean::GetFoamMapSpeed, &Ocean::SetFoamMapSpeed)
        .property("ScreenSpaceMeshResolutionX", &Ocean::GetScreenSpaceMeshResolutionX,
                  &Ocean::SetScreenSpaceMeshResolutionX)
        .property("ScreenSpaceMeshResolutionY", &Ocean::GetScreenSpaceMeshResolutionY,
                  &Ocean::SetScreenSpaceMeshResolutionY)
        .property("ScreenSpaceMeshBoundsSize", &Ocean::GetScreenSpaceMeshBoundsSize,
                  &Ocean::SetScreenSpaceMeshBoundsSize)
        .property("MainCameraOnly", &Ocean::GetMainCameraOnly, &Ocean::SetMainCameraOnly)
        .property("SceneCameraFixFarPlane", &Ocean::GetSceneCameraFixFarPlane,
                  &Ocean::SetSceneCameraFixFarPlane)
        .property("SceneCameraFarPlane", &Ocean::GetSceneCameraFarPlane, &Ocean::SetSceneCameraFarPlane);

    r.op("UpdateParams", &Ocean::UpdateParams)
        .op("SendParamsToShader", &Ocean::SendParamsToShader)
        .op("CreateQuadMesh", &Ocean::CreateQuadMesh)
        .op("GetHeightAt", &Ocean::GetHeightAt);
    // DebugMode is static, so switching it affects all oceans at once.
    r.static_field("DebugMode", &Ocean::DebugMode);
}

}  // namespace Tidewright
