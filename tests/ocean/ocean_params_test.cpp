// The ocean's settings, its per-frame parameter update and the values it hands to the ocean shader.

#include <cmath>
#include <limits>
#include <string>

#include "ocean/caustics_image_effect.h"
#include "ocean_fixture.h"

namespace ocean::test {
namespace {

using Tidewright::Ocean;

/// Writes a property through reflection (as scripts do) and reads a field back.
void set_property(rw::Component& c, const std::string& property, const rw::Value& value) {
    // Going through the registered property runs the setter's rule, which a direct write to the
    // field would skip. A failed ASSERT leaves just this helper, and the calling test carries on.
    const rw::PropertyInfo* p = c.class_info().find_property(property);
    ASSERT_NE(p, nullptr) << property;
    ASSERT_TRUE(p->set(c.class_info().self(&c), value)) << property;
}
// A negative component reads the field as one number; 0 to 3 picks an element of a Vec4. std::get
// throws for another type, so a row with a component must name a Vec4 field.
double field(rw::Component& c, const std::string& name, int component) {
    const rw::FieldInfo* f = c.class_info().find_field(name);
    EXPECT_NE(f, nullptr) << name;
    const rw::Value v = f->type->get_value(f->address(c.class_info().self(&c)));
    if (component < 0) return v.as_number();
    return std::get<Vec4>(v.data())[component];
}

struct SetterCase {
    const char* property;
    double input;
    const char* field;
    int component;  // -1 for a single value
    double stored;
};

// The floor for a wave length. It is above zero, so 2 pi / length has a divisor, and a double
// holds it exactly, which lets the rows compare it with EXPECT_EQ.
constexpr double k_smallest = std::numeric_limits<float>::denorm_min();

// Angles are clamped to 0..360 and not wrapped: 400 is stored as 360, not 40. Speeds, scales, the
// far plane and the bounds size are raised to 0, sharpness and resolution to 1, and wave lengths
// to the smallest positive float. Values in range, such as 123.5, pass unchanged.
TEST_F(OceanTest, PropertySettersApplyTheirRulesToTheirOwnComponentOnly) {
    const SetterCase cases[] = {
        {"WindAngle", 400, "windAngle", -1, 360},
        {"WindAngle", -10, "windAngle", -1, 0},
        {"WindAngle", 123.5, "windAngle", -1, 123.5},
        {"WaveAngle2", 400, "waveAngles", 2, 360},
        {"WaveAngle1", -10, "waveAngles", 1, 0},
        {"WaveSpeed1", -3, "waveSpeeds", 1, 0},
        {"WaveSpeed3", 2.5, "waveSpeeds", 3, 2.5},
        {"WaveScale1", -3, "waveScales", 1, 0},
        {"WaveLength0", 0, "waveLengths", 0, k_smallest},
        {"WaveLength3", -5, "waveLengths", 3, k_smallest},
        {"WaveLength1", 12, "waveLengths", 1, 12},
        {"WaveSharpness2", 0.5, "waveExponents", 2, 1},
        {"WaveSharpness0", 2.5, "waveExponents", 0, 2.5},
        {"NormalMapAngle0", 361, "normalMapAngle0", -1, 360},
        {"NormalMapAngle1", -0.5, "normalMapAngle1", -1, 0},
        {"NormalMapSpeed0", -1, "normalMapSpeed0", -1, 0},
        {"NormalMapSpeed1", -1, "normalMapSpeed1", -1, 0},
        {"FoamMapAngle", 720, "foamMapAngle", -1, 360},
        {"FoamMapSpeed", -0.1, "foamMapSpeed", -1, 0},
        {"SceneCameraFarPlane", -5, "sceneCameraFarPlane", -1, 0},
        {"ScreenSpaceMeshBoundsSize", -4, "meshBoundsSize", -1, 0},
        {"ScreenSpaceMeshResolutionX", -5, "meshResolutionX", -1, 1},
        {"ScreenSpaceMeshResolutionY", 0, "meshResolutionY", -1, 1},
    };
    for (const SetterCase& c : cases) {
        SCOPED_TRACE(std::string(c.property) + " = " + std::to_string(c.input));
        Ocean& ocean = make_ocean();
        // For a single value component is -1, so this loop and the one below end at once. Vector
        // elements are noted before the write because their defaults differ from wave to wave.
        double before[4] = {};
        for (int other = 0; c.component >= 0 && other < 4; ++other)
            before[other] = field(ocean, c.field, other);
        set_property(ocean, c.property, c.input);
        EXPECT_EQ(field(ocean, c.field, c.component), c.stored);
        for (int other = 0; c.component >= 0 && other < 4; ++other)
            if (other != c.component) {
                EXPECT_EQ(field(ocean, c.field, other), before[other]);
            }
    }
}

TEST_F(OceanTest, CausticsSettersClampAnglesAndRaiseSpeeds) {
    const SetterCase cases[] = {
        {"PatternAngle0", 370, "patternAngle0", -1, 360},   {"PatternAngle1", -20, "patternAngle1", -1, 0},
        {"PatternSpeed0", -2, "patternSpeed0", -1, 0},      {"PatternSpeed1", -1, "patternSpeed1", -1, 0},
        {"PatternSpeed1", 0.75, "patternSpeed1", -1, 0.75},
    };
    auto& effect = world->create_object("Effect").add_component<Tidewright::CausticsImageEffect>();
    for (const SetterCase& c : cases) {
        SCOPED_TRACE(c.property);
        set_property(effect, c.property, c.input);
        EXPECT_EQ(field(effect, c.field, c.component), c.stored);
    }
}

TEST_F(OceanTest, ValuesStoredWithTheSceneBypassTheSetters) {
    rw::test::ContentDir content;
    content.build({"Sea"});
    // The setters would turn windAngle 400, the exponent 0.5, the speed -1 and the resolution 0
    // into 360, 1, 0 and 1. Loading fills the fields themselves, so the values arrive as stored
    // and the code that uses them has to cope.
    content.write("scenes/Sea.json", R"({"kind":"scene","objects":[{"name":"Sea","components":[
      {"$type":"Ocean","windAngle":400,"waveExponents":[0.5,4,1,1],"waveSpeeds":[-1,3,0,0],"meshResolutionX":0}]}]})");
    start(content.root());
    ASSERT_TRUE(world->load_scene_now("Sea"));
    auto* ocean = rw::find_first<Ocean>();
    ASSERT_NE(ocean, nullptr);
    EXPECT_EQ(ocean->windAngle, 400.0f);
    EXPECT_EQ(ocean->waveExponents.x, 0.5f);
    EXPECT_EQ(ocean->waveSpeeds.x, -1.0f);
    frames(1);
    // A stored resolution of 0 builds an empty grid rather than failing.
    ASSERT_TRUE(ocean->meshFilter && ocean->meshFilter->mesh);
    EXPECT_TRUE(ocean->meshFilter->mesh->positions.empty());
}

TEST_F(OceanTest, AddingAnOceanAddsItsRendererAndMeshHolder) {
    Ocean& ocean = make_ocean();
    EXPECT_NE(ocean.get_component<rw::MeshRenderer>(), nullptr);
    EXPECT_NE(ocean.get_component<rw::MeshFilter>(), nullptr);
    EXPECT_EQ(ocean.object().get_components<rw::MeshFilter>().size(), 1u);
}

TEST_F(OceanTest, UpdateAdvancesTheWavesAndScrollsAndRecomputesTheConstants) {
    Ocean& ocean = make_ocean(4.0f);
    ocean.windAngle = 90.0f;
    ocean.waveAngles = {0.0f, 17.0f, 180.0f, 270.0f};
    frames(60);  // one second of game time
    const float t = static_cast<float>(world->game_time());
    // The base level is the ocean's height, 4, and the scale sum adds the default wave scales: 0.5
    // + 2 + 0 + 0 = 2.5.
    EXPECT_FLOAT_EQ(ocean.position, 4.0f);
    EXPECT_FLOAT_EQ(ocean.scaleSum, 2.5f);
    auto direction = [](float degrees) {
        const float a = degrees * 3.14159265f / 180.0f;
        return Vec2(std::cos(a), std::sin(a));
    };
    // Wave angles are relative to the wind: 90 plus 0, 17, 180 and 270 gives these four. Two
    // directions share one vector, x and y of the first wave before x and y of the second.
    const Vec2 d0 = direction(90), d1 = direction(107), d2 = direction(270), d3 = direction(360);
    expect_near(ocean.waveDirection01, {d0.x, d0.y, d1.x, d1.y}, 1e-6f);
    expect_near(ocean.waveDirection23, {d2.x, d2.y, d3.x, d3.y}, 1e-6f);
    expect_near(ocean.waveOffsets, Vec4(1.0f, 3.0f, 0.0f, 0.0f) * t, 1e-4f);
    // k is 2 pi / length, about 0.785 for length 8 and 0.209 for length 30. The slope constant is
    // 0.5 * scale * k * exponent: wave 1 gives 0.5 * 2 * 0.209 * 4, about 0.838, and waves 2 and
    // 3, with scale 0, give 0.
    const Vec4 k = Vec4(2.0f * 3.14159265f) / Vec4(8.0f, 30.0f, 10.0f, 10.0f);
    expect_near(ocean.waveConstants, k, 1e-6f);
    expect_near(ocean.waveDerivativeConstants,
                0.5f * Vec4(0.5f, 2.0f, 0.0f, 0.0f) * k * Vec4(1.0f, 4.0f, 1.0f, 1.0f), 1e-6f);
    // Texture layers turn with the wind: map 0 at 90 degrees, map 1 at 126, foam at 270.
    const Vec2 n0 = direction(90) * 0.5f * t, n1 = direction(126) * 0.3f * t,
               foam = direction(270) * 0.05f * t;
    EXPECT_NEAR(ocean.normalMapOffset0.x, n0.x, 1e-5f);
    EXPECT_NEAR(ocean.normalMapOffset0.y, n0.y, 1e-5f);
    EXPECT_NEAR(ocean.normalMapOffset1.x, n1.x, 1e-5f);
    EXPECT_NEAR(ocean.normalMapOffset1.y, n1.y, 1e-5f);
    EXPECT_NEAR(ocean.foamMapOffset.x, foam.x, 1e-5f);
    EXPECT_NEAR(ocean.foamMapOffset.y, foam.y, 1e-5f);

    // At time scale 0 nothing moves.
    const Vec4 offsets = ocean.waveOffsets;
    const Vec2 scroll = ocean.normalMapOffset0;
    rw::time::set_scale(0.0f);
    frames(10);
    EXPECT_EQ(ocean.waveOffsets, offsets);
    EXPECT_EQ(ocean.normalMapOffset0, scroll);
}

TEST_F(OceanTest, ShaderHandOverWritesGlobalsAndTiledTextureOffsets) {
    Ocean& ocean = make_ocean(2.0f);
    rw::Material& m = ocean_material();
    ocean.mat = &m;
    frames(30);
    ASSERT_TRUE(rw::shader_globals::get_float("tw_OceanPosition"));
    EXPECT_FLOAT_EQ(*rw::shader_globals::get_float("tw_OceanPosition"), 2.0f);
    EXPECT_EQ(*vector("tw_WaveScales"), ocean.waveScales);
    EXPECT_EQ(*vector("tw_WaveLengths"), ocean.waveLengths);
    EXPECT_EQ(*vector("tw_WaveExponents"), ocean.waveExponents);
    EXPECT_EQ(*vector("tw_WaveOffsets"), ocean.waveOffsets);
    EXPECT_EQ(*vector("tw_WaveDirection01"), ocean.waveDirection01);
    EXPECT_EQ(*vector("tw_WaveDirection23"), ocean.waveDirection23);
    EXPECT_EQ(*vector("tw_WaveConstants"), ocean.waveConstants);
    EXPECT_EQ(*vector("tw_WaveDerivativeConstants"), ocean.waveDerivativeConstants);
    EXPECT_EQ(*vector("tw_LightDir"), Vec4(0.0f, 1.0f, 0.0f, 0.0f));
    // Scroll offsets are multiplied by the texture's tiling, axis by axis: with tiling (2, 3), a
    // scroll of (0.1, 0.2) becomes (0.2, 0.6).
    EXPECT_EQ(m.get_texture_offset("tw_NormalMap0"), ocean.normalMapOffset0 * Vec2(2.0f, 3.0f));
    EXPECT_EQ(m.get_texture_offset("tw_NormalMap1"), ocean.normalMapOffset1 * Vec2(0.5f, 0.25f));
    EXPECT_EQ(m.get_texture_offset("tw_FoamMap"), ocean.foamMapOffset * Vec2(4.0f, 4.0f));
    // The setting is the renderer's one source of material.
    EXPECT_EQ(ocean.meshRenderer->shared_material(), &m);
    // Clearing the setting has to reach the renderer within a frame, or it would go on drawing
    // with the old material.
    ocean.mat.reset();
    frames(1);
    EXPECT_EQ(ocean.meshRenderer->shared_material(), nullptr);
}

TEST_F(OceanTest, WaveConstantsReachTheShaderFiniteWhenAWaveLengthIsAtItsFloor) {
    // 2 pi / length overflows to infinity at the floor and at 0, so k and the slope are held to
    // the largest finite float.
    constexpr float most = std::numeric_limits<float>::max();
    struct Case {
        const char* name;
        int wave;
        bool through_property;  // else stored as a scene stores it
        float length;
        float scale;
        float constant, slope;  // k and C of that wave as handed over
    };
    // The slope is 0.5 * scale * k * exponent, with exponent 1 for these waves. Wave 0: 0.5 * 2 *
    // most is most. Wave 2: scale 0 gives 0, where an infinite k would give NaN. Wave 3: -0 makes
    // k negative, and 0.5 * 4 * -most overflows, so it is held at -most.
    const Case cases[] = {
        {"0 through the property", 0, true, 0.0f, 2.0f, most, most},
        {"a stored 0 on a flat wave", 2, false, 0.0f, 0.0f, most, 0.0f},
        {"a stored -0", 3, false, -0.0f, 4.0f, -most, -most},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world per case, so values written for the previous one cannot satisfy the checks.
        start();
        Ocean& ocean = make_ocean();
        ocean.mat = &ocean_material();
        ocean.waveScales[c.wave] = c.scale;
        if (c.through_property)
            set_property(ocean, "WaveLength" + std::to_string(c.wave), c.length);
        else
            ocean.waveLengths[c.wave] = c.length;
        // The limit applies to what is handed over, not to the setting: after the frame the length
        // is still the floor, 0 or -0.
        const float stored = ocean.waveLengths[c.wave];
        frames(1);
        const Vec4 k = *vector("tw_WaveConstants");
        const Vec4 slopes = *vector("tw_WaveDerivativeConstants");
        EXPECT_EQ(k[c.wave], c.constant);
        EXPECT_EQ(slopes[c.wave], c.slope);
        EXPECT_EQ(ocean.waveLengths[c.wave], stored);
        for (int other = 0; other < 4; ++other)
            if (other != c.wave) {
                EXPECT_FLOAT_EQ(k[other], 2.0f * 3.14159265f / ocean.waveLengths[other]) << other;
            }
    }
}

TEST_F(OceanTest, WithoutAUsableMaterialNothingIsWrittenButTheWavesStillMove) {
    Ocean& ocean = make_ocean();
    rw::Material& plain = material("Unlit");
    // Just one of the deep water properties is set here, and a material like that must still count
    // as unusable.
    plain.set_float("tw_DeepWaterIntensityZenith", 1.0f);
    for (rw::Material* m : {static_cast<rw::Material*>(nullptr), &plain}) {
        ocean.mat = m;
        const Vec4 before = ocean.waveOffsets;
        frames(5);
        EXPECT_NE(ocean.waveOffsets, before);
        EXPECT_TRUE(world->shader_values.empty());
    }
}

TEST_F(OceanTest, DeepWaterColourFollowsTheSunFromZenithToHorizonToBelow) {
    struct Case {
        const char* sun;
        bool has_sun;
        rw::Quat rotation;
        float factor;
    };
    // At 30 degrees up the sine is 0.5, so the factor lies halfway between 0.5 at the horizon and
    // 1.5 at the zenith, which is 1.
    const float half = 0.5f * (0.5f + 1.5f);
    // The sun's height is judged from the way its light points: a pitch of 90 shines down (1.5), 0
    // is the horizon whatever the yaw (0.5), and -90 shines up from below (0.1). Without a sun the
    // zenith value holds.
    const Case cases[] = {
        {"overhead", true, rw::math::euler(90, 0, 0), 1.5f},
        {"on the horizon", true, rw::math::euler(0, 30, 0), 0.5f},
        {"straight below", true, rw::math::euler(-90, 0, 0), 0.1f},
        {"30 degrees up", true, rw::math::euler(30, 0, 0), half},
        {"none", false, {}, 1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sun);
        start();
        Ocean& ocean = make_ocean();
        ocean.mat = &ocean_material();
        if (c.has_sun) ocean.sun = &make_sun(c.rotation);
        frames(1);
        // The factor scales all four channels, alpha included: overhead gives (0.3, 0.6, 0.9,
        // 1.2), with no cap at 1.
        expect_near(*vector("tw_DeepWaterColor"), Vec4(0.2f, 0.4f, 0.6f, 0.8f) * c.factor, 1e-5f);
        // The shader gets the direction towards the sun, the reverse of the way the light shines.
        if (c.has_sun)
            expect_near(*vector("tw_LightDir"), Vec4(-ocean.sun->transform().forward(), 0.0f), 1e-6f);
    }
}

}  // namespace
}  // namespace ocean::test
