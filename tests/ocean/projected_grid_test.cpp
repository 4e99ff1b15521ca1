// The screen-space grid: the mesh, where each camera's view meets the water band, the projector and
// the per-camera hooks.

#include <cmath>
#include <vector>

#include "ocean_fixture.h"

namespace ocean::test {
namespace {

using Tidewright::GridProjection;
using Tidewright::Ocean;

class GridTest : public OceanTest {
protected:
    rw::Mesh& mesh_of(Ocean& ocean) {
        EXPECT_TRUE(ocean.meshFilter && ocean.meshFilter->mesh);
        return *ocean.meshFilter->mesh;
    }
    /// The translation column of "tw_InvView": the projector's eye.
    Vec3 projector_eye() const { return Vec3((*matrix("tw_InvView"))[3]); }
};

const char* const k_grid_values[] = {"tw_Proj",        "tw_InvView",     "tw_ViewCorner0",
                                     "tw_ViewCorner1", "tw_ViewCorner2", "tw_ViewCorner3"};

// 200 * 150 = 30000 vertices; 199 * 149 = 29651 cells of two triangles give 59302 triangles and
// 177906 indices.
TEST_F(GridTest, DefaultGridHas30000VerticesIn59302TrianglesLaidOutCellByCell) {
    Ocean& ocean = make_ocean();
    frames(1);
    const rw::Mesh& mesh = mesh_of(ocean);
    EXPECT_EQ(mesh.name(), "Ocean Mesh");
    ASSERT_EQ(mesh.positions.size(), 30000u);
    ASSERT_EQ(mesh.submesh_count(), 1u);
    const auto& indices = mesh.submeshes[0];
    ASSERT_EQ(indices.size(), 177906u);
    EXPECT_EQ(indices.size() / 3, 59302u);
    EXPECT_TRUE(mesh.normals.empty());
    EXPECT_TRUE(mesh.uvs.empty());
    // Vertex i * Y + j sits at (i / (X - 1), j / (Y - 1)).
    EXPECT_EQ(mesh.positions[0], Vec3(0.0f));
    EXPECT_EQ(mesh.positions[151], Vec3(1.0f / 199.0f, 1.0f / 149.0f, 0.0f));
    EXPECT_EQ(mesh.positions[150 * 57 + 13], Vec3(57.0f / 199.0f, 13.0f / 149.0f, 0.0f));
    EXPECT_EQ(mesh.positions[29999], Vec3(1.0f, 1.0f, 0.0f));
    // Cells run j inner, i outer; each is (a, b, d) and (a, d, c).
    const std::vector<std::uint32_t> first(indices.begin(), indices.begin() + 12);
    // With 150 vertices to a column, the first cell has a = 0, b = 1, c = 150 and d = 151. Another
    // order within a triangle could flip the way it faces.
    EXPECT_EQ(first, (std::vector<std::uint32_t>{0, 1, 151, 0, 151, 150, 1, 2, 152, 1, 152, 151}));
    const std::ptrdiff_t per_cell = 6;
    // A column has 149 cells, so the second starts after 149 of them, at vertex 150; vertex 149
    // ends its column and begins no cell.
    const std::vector<std::uint32_t> second_column(indices.begin() + per_cell * 149,
                                                   indices.begin() + per_cell * 150);
    EXPECT_EQ(second_column, (std::vector<std::uint32_t>{150, 151, 301, 150, 301, 300}));
    const std::vector<std::uint32_t> last(indices.end() - 6, indices.end());
    EXPECT_EQ(last, (std::vector<std::uint32_t>{29848, 29849, 29999, 29848, 29999, 29998}));
    EXPECT_EQ(mesh.bounds.center, Vec3(0.0f));
    EXPECT_EQ(mesh.bounds.size, Vec3(10000.0f));

    // The bounds size changes only the bounds.
    const std::vector<Vec3> positions = mesh.positions;
    ocean.SetScreenSpaceMeshBoundsSize(500.0f);
    EXPECT_EQ(mesh_of(ocean).bounds.size, Vec3(500.0f));
    EXPECT_EQ(mesh_of(ocean).positions, positions);
}

TEST_F(GridTest, ResolutionSettersRebuildOnlyWhenTheStoredValueChanges) {
    Ocean& ocean = make_ocean();
    frames(1);
    rw::Mesh& mesh = mesh_of(ocean);
    ocean.SetScreenSpaceMeshResolutionX(10);
    EXPECT_EQ(mesh_of(ocean).positions.size(), 1500u);

    // Marks the mesh; a rebuild would refill it.
    auto unchanged = [&] {
        // Still empty means no rebuild took place. The mesh is emptied again so that the next
        // check starts from the same mark.
        const bool kept = mesh_of(ocean).positions.empty();
        mesh_of(ocean).positions.clear();
        return kept;
    };
    // This reference was taken before the resize, so the test also relies on a rebuild refilling
    // the same mesh and not replacing it.
    mesh.positions.clear();
    ocean.SetScreenSpaceMeshResolutionX(10);
    EXPECT_TRUE(unchanged());
    ocean.SetScreenSpaceMeshResolutionX(0);
    EXPECT_EQ(ocean.meshResolutionX, 1);
    EXPECT_EQ(mesh_of(ocean).positions.size(), 150u);
    mesh_of(ocean).positions.clear();
    // -5 is raised to 1 before it is compared with the stored 1, so nothing is rebuilt. The 0
    // above also became 1, but while 10 was stored, so the grid was rebuilt with 1 * 150 vertices.
    ocean.SetScreenSpaceMeshResolutionX(-5);
    EXPECT_TRUE(unchanged());
    ocean.SetScreenSpaceMeshBoundsSize(10000.0f);
    EXPECT_TRUE(unchanged());
}

// With one column, i / (X - 1) would be 0 / 0, which is NaN, so that axis needs a case of its own.
// There are (X - 1) * (Y - 1) = 0 cells, yet the submesh exists and is empty.
TEST_F(GridTest, ResolutionOneGivesAFiniteGridWithoutTriangles) {
    const std::pair<int, int> cases[] = {{1, 150}, {200, 1}, {1, 1}};
    for (const auto& [x, y] : cases) {
        SCOPED_TRACE(std::to_string(x) + " x " + std::to_string(y));
        start();
        Ocean& ocean = make_ocean();
        // Before start there is no holder: the values are kept and start builds from them.
        ocean.SetScreenSpaceMeshResolutionX(x);
        ocean.SetScreenSpaceMeshResolutionY(y);
        frames(1);
        const rw::Mesh& mesh = mesh_of(ocean);
        EXPECT_EQ(mesh.positions.size(), static_cast<std::size_t>(x * y));
        EXPECT_TRUE(mesh.submeshes[0].empty());
        for (const Vec3& p : mesh.positions)
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << p.x << ", " << p.y;
    }
}

TEST_F(GridTest, AMeshTheHolderAlreadyHasStaysInUse) {
    Ocean& ocean = make_ocean();
    rw::Mesh& own = rw::Mesh::create("Authored");
    // Set before the first frame, because that is when the ocean would give an empty holder its
    // grid. The authored mesh must be neither replaced nor refilled.
    ocean.get_component<rw::MeshFilter>()->mesh = &own;
    frames(1);
    EXPECT_EQ(ocean.meshFilter->mesh.get(), &own);
    EXPECT_TRUE(own.positions.empty());
}

// A camera 20 units above the base level, looking level, 60 degrees high, far plane 1000.
TEST_F(GridTest, LevelCameraTwentyUnitsUpMeetsTheBandOnFourEdges) {
    Ocean& ocean = make_ocean();
    rw::Camera& cam = make_camera({0.0f, 20.0f, 0.0f});
    // No frame runs here, so the base level and the scale sum that place the two planes must be
    // computed by a direct call first.
    ocean.UpdateParams();
    std::vector<Vec3> points;
    ocean.IntersectFrustumWaterPlane(cam, points);

    // Far side edges are vertical (both crossings at the same x, z); the side edges c0-c4 and c3-c7
    // follow the corner rays from the camera, crossing the top plane (2.5) first.
    const float a = cam.aspect_ratio();
    const float tan_half = std::tan(glm::radians(30.0f));
    const float far_x = tan_half * a * 1000.0f;
    // The top plane lies 20 - 2.5 = 17.5 below the camera and the base plane 20. The lower edge of
    // the view falls at 30 degrees, so it meets them at about z 30.3 and 34.6, where half the
    // width is 17.5 * a and 20 * a. Crossings with the top plane are returned at base level too,
    // hence y 0 throughout.
    const float top = 17.5f / tan_half, base = 20.0f / tan_half;
    const Vec3 expected[] = {
        {-far_x, 0, 1000},    {-far_x, 0, 1000},      // c4-c5
        {far_x, 0, 1000},     {far_x, 0, 1000},       // c6-c7
        {-17.5f * a, 0, top}, {-20.0f * a, 0, base},  // c0-c4
        {17.5f * a, 0, top},  {20.0f * a, 0, base},   // c3-c7
    };
    ASSERT_EQ(points.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        expect_near(points[i], expected[i], 2e-3f * std::max(1.0f, std::fabs(expected[i].z)));
    }

    // With every wave scale 0 the two planes coincide and each crossing comes twice.
    ocean.waveScales = Vec4(0.0f);
    ocean.UpdateParams();
    ocean.IntersectFrustumWaterPlane(cam, points);
    ASSERT_EQ(points.size(), 8u);
    for (std::size_t i = 0; i < 8; i += 2) EXPECT_EQ(points[i], points[i + 1]);
    expect_near(points[4], expected[5], 1e-2f);
}

TEST_F(GridTest, ACameraThatSeesNoWaterLeavesTheLastCamerasValues) {
    make_ocean();
    make_camera({0.0f, 20.0f, 0.0f}, {10.0f, 0.0f, 0.0f}, "Level");
    // Pitched up 60 degrees with a view 60 high, its lower edge still points 30 degrees upward and
    // misses the water. Depth 1 draws it after the level camera, and its x of 50 would show if it
    // had written.
    rw::Camera& sky = make_camera({50.0f, 20.0f, 0.0f}, {-60.0f, 0.0f, 0.0f}, "Sky");
    sky.depth = 1.0f;
    frames(1);
    ASSERT_TRUE(matrix("tw_InvView"));
    EXPECT_FLOAT_EQ(projector_eye().x, 0.0f);

    start();
    make_ocean();
    make_camera({0.0f, 20.0f, 0.0f}, {-60.0f, 0.0f, 0.0f}, "Sky");
    frames(1);
    for (const char* name : k_grid_values) EXPECT_FALSE(written(name)) << name;
}

TEST_F(GridTest, ProjectorIsLiftedToTenUnitsAboveTheHighestCrest) {
    struct Case {
        float ocean_y, camera_y, eye_y;
    };
    // The least height is base level + scale sum + 10: 12.5 for an ocean at 0 and 16.5 for one at
    // 4. A higher camera keeps its own height, and x and z are not moved.
    const Case cases[] = {{0, 20, 20},    {0, 12.5f, 12.5f}, {0, 3, 12.5f},
                          {0, -5, 12.5f}, {4, 3, 16.5f},     {4, 30, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE("camera at " + std::to_string(c.camera_y));
        start();
        Ocean& ocean = make_ocean(c.ocean_y);
        rw::Camera& cam = make_camera({7.0f, c.camera_y, -3.0f}, {10.0f, 25.0f, 0.0f});
        frames(1);
        ASSERT_TRUE(matrix("tw_InvView"));
        expect_near(projector_eye(), {7.0f, c.eye_y, -3.0f}, 1e-4f);
        EXPECT_EQ(*matrix("tw_Proj"), cam.projection_matrix());
        // The view corners lie on the base plane.
        for (int k = 0; k < 4; ++k) {
            // The corners are in the projector's view space and carry w 0. The product below sets
            // w to 1, or the matrix would leave out the eye's position.
            const Vec4 corner = *vector("tw_ViewCorner" + std::to_string(k));
            EXPECT_EQ(corner.w, 0.0f);
            EXPECT_NEAR((*matrix("tw_InvView") * Vec4(Vec3(corner), 1.0f)).y, ocean.position, 1e-2f) << k;
        }
    }
}

TEST_F(GridTest, SceneViewCameraRendersWithTheFixedFarPlaneAndGetsItsOwnBack) {
    struct Case {
        bool scene_view, fix;
        float far_during_draw;
    };
    const Case cases[] = {{true, true, 300.0f}, {false, true, 5000.0f}, {true, false, 5000.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene_view ? "scene view" : "game camera") +
                     (c.fix ? ", fix on" : ", fix off"));
        start();
        Ocean& ocean = make_ocean();
        ocean.sceneCameraFixFarPlane = c.fix;
        ocean.SetSceneCameraFarPlane(300.0f);
        rw::Camera& cam = make_camera({0.0f, 20.0f, 0.0f});
        cam.far_clip_plane = 5000.0f;
        cam.scene_view = c.scene_view;
        frames(1);
        // The far plane is exchanged for the draw and put back afterwards, so the recorded render
        // shows 300 while the camera reads 5000 again. farPlaneDuringRendering holds the camera's
        // own value, also when nothing was exchanged.
        EXPECT_FLOAT_EQ(render_of(cam).far_clip_plane, c.far_during_draw);
        EXPECT_FLOAT_EQ(cam.far_clip_plane, 5000.0f);
        EXPECT_FLOAT_EQ(ocean.farPlaneDuringRendering, 5000.0f);
    }
}

TEST_F(GridTest, MainCameraOnlyLeavesOtherCamerasWithTheMainCamerasValues) {
    Ocean& ocean = make_ocean();
    ocean.mainCameraOnly = true;
    tag(make_camera({0.0f, 20.0f, 0.0f}, {10.0f, 0.0f, 0.0f}, "Main").object(), "MainCamera");
    // Drawn last, this camera would leave its x of 50 in the eye position if the ocean took notice
    // of it.
    make_camera({50.0f, 20.0f, 0.0f}, {10.0f, 0.0f, 0.0f}, "Other").depth = 1.0f;
    frames(1);
    EXPECT_FLOAT_EQ(projector_eye().x, 0.0f);
}

TEST_F(GridTest, HooksAreAddedOnEnableAndRemovedOnDisable) {
    Ocean& ocean = make_ocean();
    make_camera({0.0f, 20.0f, 0.0f}, {10.0f, 0.0f, 0.0f});
    // The disabled state is checked first: once written, the values would stay and hide a hook
    // that is still in place.
    ocean.set_enabled(false);
    frames(1);
    EXPECT_FALSE(written("tw_Proj"));
    ocean.set_enabled(true);
    frames(1);
    EXPECT_TRUE(written("tw_Proj"));
}

TEST_F(GridTest, DegenerateViewsWriteNothingAndNeverProduceNaN) {
    // A camera looking exactly straight down: the projector has no side axis.
    make_ocean();
    rw::Camera& down = make_camera({0.0f, 20.0f, 0.0f});
    // Built from exact halves, because angles would go through sines and could leave a small
    // remainder, and the forward axis would then miss straight down.
    down.transform().set_rotation(rw::Quat(0.5f, 0.5f, -0.5f, 0.5f));
    ASSERT_EQ(down.transform().forward(), Vec3(0.0f, -1.0f, 0.0f));
    frames(2);
    for (const char* name : k_grid_values) EXPECT_FALSE(written(name)) << name;

    // The computation itself, for a level camera 20 units up looking along +z (projector along +z).
    Ocean& ocean = make_ocean();
    ocean.UpdateParams();
    const rw::Mat4 proj = make_camera({0, 0, 0}).projection_matrix();
    const Vec3 eye{0.0f, 20.0f, 0.0f}, forward{0.0f, 0.0f, 1.0f};
    GridProjection grid;
    // Seen from x 0, these points share one screen column, so the box around them has no width to
    // spread the grid over.
    const std::vector<Vec3> on_one_line{{0, 0, 10}, {0, 0, 50}, {0, 0, 200}};
    EXPECT_FALSE(ocean.ComputeGridProjection(proj, eye, forward, on_one_line, grid)) << "zero-width box";
    // Dividing by depth would mirror points behind the eye into the view ahead, so they are
    // dropped; with none left there is nothing to cover.
    const std::vector<Vec3> behind{{0, 0, -10}, {5, 0, -20}, {-5, 0, -30}};
    EXPECT_FALSE(ocean.ComputeGridProjection(proj, eye, forward, behind, grid)) << "all behind the projector";

    const std::vector<Vec3> ahead{{-30, 0, 30}, {30, 0, 30}, {-900, 0, 1000}, {900, 0, 1000}};
    std::vector<Vec3> mixed = ahead;
    // Placed after the first good point, so that skipping is tested in the middle of the list.
    mixed.insert(mixed.begin() + 1, behind.begin(), behind.end());
    GridProjection expected;
    ASSERT_TRUE(ocean.ComputeGridProjection(proj, eye, forward, ahead, expected));
    ASSERT_TRUE(ocean.ComputeGridProjection(proj, eye, forward, mixed, grid)) << "points behind are left out";
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(grid.corners[k], expected.corners[k]) << k;
        // Infinity equals infinity, so the comparison above would not notice a corner that is not
        // finite.
        EXPECT_TRUE(std::isfinite(grid.corners[k].x) && std::isfinite(grid.corners[k].z)) << k;
    }
}

}  // namespace
}  // namespace ocean::test
