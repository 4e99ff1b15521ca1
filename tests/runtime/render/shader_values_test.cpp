// Shader-value ids: one id per name for the process, global values and material properties reached
// the same way by id and by name.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/render.h"
#include "runtime/core/fixture.h"

namespace rw::test {
namespace {

TEST(ShaderIdTest, OneIdPerNameAndTheEmptyNameIsTheDefault) {
    const ShaderProperty a = shader_id("test_IdA");
    const ShaderProperty b = shader_id("test_IdB");
    // The name is put together at run time, so the match has to come from the characters and not
    // from the address of a literal.
    EXPECT_EQ(shader_id(std::string("test_") + "IdA"), a);
    EXPECT_NE(a, b);
    EXPECT_EQ(a.name(), "test_IdA");
    EXPECT_EQ(shader_id(""), ShaderProperty());
    EXPECT_EQ(ShaderProperty().id(), 0u);
    EXPECT_EQ(ShaderProperty().name(), "");
}

class ShaderValuesTest : public WorldTest {};

TEST_F(ShaderValuesTest, GlobalsWrittenByIdReadByNameAndOnlyAsTheirKind) {
    start();
    const ShaderProperty wave = shader_id("test_Wave");
    // One value is written by id and the other by name; below, each is read back the opposite way.
    shader_globals::set_vector(wave, {1.0f, 2.0f, 3.0f, 4.0f});
    shader_globals::set_float("test_Level", 2.5f);

    EXPECT_EQ(shader_globals::get_vector("test_Wave"), Vec4(1.0f, 2.0f, 3.0f, 4.0f));
    EXPECT_EQ(shader_globals::get_float(shader_id("test_Level")), 2.5f);
    // Reading a value as another kind gives an empty result, not a converted number, and so does a
    // name never written.
    EXPECT_FALSE(shader_globals::get_float(wave));
    EXPECT_FALSE(shader_globals::get_matrix("test_NeverWritten"));

    shader_globals::set_matrix(wave, Mat4(2.0f));  // a rewrite may change the kind
    // The vector is gone after the rewrite: a name holds one value of one kind at a time.
    EXPECT_FALSE(shader_globals::get_vector(wave));
    EXPECT_EQ(shader_globals::get_matrix(wave), Mat4(2.0f));

    std::map<std::string, runtime::ShaderValue::Type> written;
    // Copied into a sorted map, so the comparison does not depend on the order in which the world
    // keeps its values.
    for (const auto& [name, value] : world->shader_values) written[std::string(name)] = value.type;
    EXPECT_EQ(written, (std::map<std::string, runtime::ShaderValue::Type>{
                           {"test_Level", runtime::ShaderValue::Type::Float},
                           {"test_Wave", runtime::ShaderValue::Type::Matrix}}));
    // The map would hide a name stored twice, so the size is checked on its own. It also shows
    // that the failed reads added nothing.
    EXPECT_EQ(world->shader_values.size(), 2u);
}

TEST_F(ShaderValuesTest, GlobalsBelongToTheirWorld) {
    start();
    shader_globals::set_float("test_Level", 1.0f);
    // A second start replaces the world, and the values written to the first go with it.
    start();
    EXPECT_TRUE(world->shader_values.empty());
    EXPECT_FALSE(shader_globals::get_float("test_Level"));
}

TEST(MaterialPropertyTest, ByIdAndByNameAreTheSameProperty) {
    Material material;
    material.set_float(shader_id("test_Intensity"), 0.5f);
    // Scale and offset of one texture are set through different routes and must meet in the same
    // entry.
    material.set_texture_scale("test_Map", {2.0f, 3.0f});
    material.set_texture_offset(shader_id("test_Map"), {0.25f, 0.5f});
    material.set_color(shader_id("test_Tint"), {0.1f, 0.2f, 0.3f, 1.0f});

    EXPECT_EQ(material.get_float("test_Intensity"), 0.5f);
    EXPECT_TRUE(material.has_property(shader_id("test_Map")));
    EXPECT_FALSE(material.has_property(shader_id("test_Missing")));
    EXPECT_EQ(material.get_texture_scale(shader_id("test_Map")), Vec2(2.0f, 3.0f));
    EXPECT_EQ(material.get_texture_offset("test_Map"), Vec2(0.25f, 0.5f));
    EXPECT_EQ(material.get_color("test_Tint").g, 0.2f);
    // A texture that was never set reads as unscaled, (1, 1).
    EXPECT_EQ(material.get_texture_scale(shader_id("test_Missing")), Vec2(1.0f, 1.0f));
    // Still one entry: reading the missing texture did not create it.
    EXPECT_EQ(material.textures.size(), 1u);
}

}  // namespace
}  // namespace rw::test
