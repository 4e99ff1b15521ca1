#pragma once
// The ocean: four summed waves, scrolling normal and foam maps and the shader values that describe
// them; a fixed screen-space grid spread over the water each camera sees; and the water height query.

#include <cstdint>
#include <span>
#include <vector>

#include "ocean/wave_heights.h"
#include "platform/engine.h"
#include "platform/render.h"

namespace Tidewright {

/// The view-dependent grid values for one camera: its projection, the projector's camera-to-world
/// matrix and the four view corners (projector view space, fourth component 0).
struct GridProjection {
    rw::Mat4 proj{1.0f};
    rw::Mat4 invView{1.0f};
    rw::Vec4 corners[4]{};
    /// Per grid corner: the ray's near point, where it meets the base plane, and whether that is ahead.
    rw::Vec3 rayStart[4]{};
    rw::Vec3 planePoint[4]{};
    bool ahead[4]{};
};

/// Sits with a mesh renderer and a mesh holder (added when missing) and feeds the ocean shader.
class Ocean final : public rw::Component {
public:
    // Settings, stored with the scene. Scenes write these directly; the properties apply the rules.
    rw::Ref<rw::Material> mat;
    rw::Ref<rw::Light> sun;
    float windAngle = 0.0f;
    rw::Vec4 waveAngles{0.0f, 17.0f, 0.0f, 0.0f};
    rw::Vec4 waveSpeeds{1.0f, 3.0f, 0.0f, 0.0f};
    rw::Vec4 waveScales{0.5f, 2.0f, 0.0f, 0.0f};
    rw::Vec4 waveLengths{8.0f, 30.0f, 10.0f, 10.0f};
    rw::Vec4 waveExponents{1.0f, 4.0f, 1.0f, 1.0f};
    float normalMapAngle0 = 0.0f;
    float normalMapAngle1 = 36.0f;
    float normalMapSpeed0 = 0.5f;
    float normalMapSpeed1 = 0.3f;
    float foamMapAngle = 180.0f;
    float foamMapSpeed = 0.05f;
    std::int32_t meshResolutionX = 200;
    std::int32_t meshResolutionY = 150;
    float meshBoundsSize = 10000.0f;
    bool mainCameraOnly = false;
    bool sceneCameraFixFarPlane = true;
    float sceneCameraFarPlane = 1000.0f;

    // Runtime state, not stored with the scene.
    rw::Vec4 waveOffsets{0.0f};
    rw::Vec4 waveDirection01{0.0f};
    rw::Vec4 waveDirection23{0.0f};
    rw::Vec4 waveConstants{0.0f};
    rw::Vec4 waveDerivativeConstants{0.0f};
    rw::Vec2 normalMapOffset0{0.0f};
    rw::Vec2 normalMapOffset1{0.0f};
    rw::Vec2 foamMapOffset{0.0f};
    float position = 0.0f;
    float scaleSum = 0.0f;
    rw::Ref<rw::MeshRenderer> meshRenderer;
    rw::Ref<rw::MeshFilter> meshFilter;
    float farPlaneDuringRendering = 0.0f;

    /// Enables the debug drawing of the intersection points and corner rays; nothing turns it on.
    static inline bool DebugMode = false;

    // Properties: the getter returns the field, the setter applies the field's rule.
    rw::Ref<rw::Material> GetOceanMaterial() const { return mat; }
    void SetOceanMaterial(rw::Ref<rw::Material> value) { mat = value; }
    rw::Ref<rw::Light> GetSunLight() const { return sun; }
    void SetSunLight(rw::Ref<rw::Light> value) { sun = value; }
    float GetWindAngle() const { return windAngle; }
    void SetWindAngle(float degrees);
    /// Wave i's component of the four-wave settings (WaveAngle0..3 and so on).
    float GetWaveAngle(int wave) const { return waveAngles[wave]; }
    void SetWaveAngle(int wave, float degrees);
    float GetWaveSpeed(int wave) const { return waveSpeeds[wave]; }
    void SetWaveSpeed(int wave, float speed);
    float GetWaveScale(int wave) const { return waveScales[wave]; }
    void SetWaveScale(int wave, float scale);
    float GetWaveLength(int wave) const { return waveLengths[wave]; }
    void SetWaveLength(int wave, float length);
    float GetWaveSharpness(int wave) const { return waveExponents[wave]; }
    void SetWaveSharpness(int wave, float sharpness);
    float GetNormalMapAngle0() const { return normalMapAngle0; }
    void SetNormalMapAngle0(float degrees);
    float GetNormalMapAngle1() const { return normalMapAngle1; }
    void SetNormalMapAngle1(float degrees);
    float GetNormalMapSpeed0() const { return normalMapSpeed0; }
    void SetNormalMapSpeed0(float speed);
    float GetNormalMapSpeed1() const { return normalMapSpeed1; }
    void SetNormalMapSpeed1(float speed);
    float GetFoamMapAngle() const { return foamMapAngle; }
    void SetFoamMapAngle(float degrees);
    float GetFoamMapSpeed() const { return foamMapSpeed; }
    void SetFoamMapSpeed(float speed);
    std::int32_t GetScreenSpaceMeshResolutionX() const { return meshResolutionX; }
    void SetScreenSpaceMeshResolutionX(std::int32_t resolution);
    std::int32_t GetScreenSpaceMeshResolutionY() const { return meshResolutionY; }
    void SetScreenSpaceMeshResolutionY(std::int32_t resolution);
    float GetScreenSpaceMeshBoundsSize() const { return meshBoundsSize; }
    void SetScreenSpaceMeshBoundsSize(float size);
    bool GetMainCameraOnly() const { return mainCameraOnly; }
    void SetMainCameraOnly(bool value) { mainCameraOnly = value; }
    bool GetSceneCameraFixFarPlane() const { return sceneCameraFixFarPlane; }
    void SetSceneCameraFixFarPlane(bool value) { sceneCameraFixFarPlane = value; }
    float GetSceneCameraFarPlane() const { return sceneCameraFarPlane; }
    void SetSceneCameraFarPlane(float distance);

    /// Advances the waves and texture scrolls by this frame's game time and recomputes the constants.
    void UpdateParams();
    /// Writes the wave, light and deep-water values for the ocean shader (nothing without a material
    /// that has "tw_NormalMap0").
    void SendParamsToShader();
    /// Builds the grid mesh from the current resolutions and bounds size and gives it to the mesh
    /// holder; before start (no holder yet) it does nothing and start builds it.
    void CreateQuadMesh();

    /// Before each camera culls: works out the water that camera sees and writes its grid values.
    void PreRender(rw::Camera& cam);
    /// After each camera has rendered: gives a scene editor's view camera its far distance back.
    void PostRender(rw::Camera& cam);
    /// Fills `points` (emptied first) with the points where the camera's view volume meets the band
    /// between the base level and the highest crest, all put on the base plane.
    void IntersectFrustumWaterPlane(const rw::Camera& cam, std::vector<rw::Vec3>& points) const;
    /// Appends the crossings of one frustum edge with the band's top plane, then its base plane.
    void IntersectFrustumEdgeWaterPlane(rw::Vec3 start, rw::Vec3 end, std::vector<rw::Vec3>& points) const;
    /// Each point transformed by `viewProj`, divided by its fourth component.
    static std::vector<rw::Vec3> ProjectPointsToNdc(const rw::Mat4& viewProj,
                                                    std::span<const rw::Vec3> points);
    /// The same into `ndc`, which holds as many as `points`.
    static void ProjectPointsToNdc(const rw::Mat4& viewProj, std::span<const rw::Vec3> points,
                                   std::span<rw::Vec3> ndc);
    /// The matrix mapping the x and y range of the points onto [0, 1], z unchanged.
    static rw::Mat4 MapNdcBoundingBoxToFullscreen(std::span<const rw::Vec3> points);
    /// The grid values for a camera with projection `proj`, at `eye` looking along `forward`, that sees
    /// the water at `points`. False, and nothing to write, for views with no sound projector: a vertical
    /// look direction, no point in front of the projector, a visible box of zero width or height, or any
    /// value that comes out infinite or NaN. Points behind the projector are left out.
    bool ComputeGridProjection(const rw::Mat4& proj, rw::Vec3 eye, rw::Vec3 forward,
                               std::span<const rw::Vec3> points, GridProjection& out) const;

    /// The height of the water surface above or below the point (its y is ignored).
    float GetHeightAt(rw::Vec3 point) const;
    /// The heights above many points at once (x and z of each), the same as GetHeightAt to within 1e-5
    /// of the larger of the height and the wave band. Handles as many points as the shortest span.
    void GetHeightsAt(std::span<const float> xs, std::span<const float> zs, std::span<float> heights) const;
    void GetHeightsAt(std::span<const rw::Vec3> points, std::span<float> heights) const;
    /// The wave state the height queries read.
    WaveSet Waves() const;

    void on_create() override;
    void on_enable() override;
    void on_disable() override;
    void on_start() override;
    void on_update() override;
    void on_debug_draw() override;

    static void reflect(rw::Reflect<Ocean>& r);

private:
    /// The grid mesh this component built and refills on rebuilds; a copy of the component builds
    /// its own.
    struct BuiltMesh {
        rw::Ref<rw::Mesh> mesh;
        BuiltMesh() = default;
        BuiltMesh(const BuiltMesh&) {}
        BuiltMesh& operator=(const BuiltMesh&) { return *this; }
    };

    void FillQuadMesh(rw::Mesh& mesh) const;
    rw::Vec3 LightDirection() const;

    BuiltMesh m_builtMesh;
    rw::CameraHookId m_preCullHook = rw::CameraHookId::None;
    rw::CameraHookId m_postRenderHook = rw::CameraHookId::None;
    std::vector<rw::Vec3> m_points;  // scratch for PreRender
};

}  // namespace Tidewright
