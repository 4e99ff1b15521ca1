// The renderer's pass slots: what another system attaches draws in its slot's place, a mesh renderer's
// fade leaves out its share of the pixels, and at Low a car without a shadow map still has a shadow.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/render.h"
#include "platform/vehicle.h"
#include "tests/window/window_fixture.h"

namespace rw::test {
namespace {

/// Draws one full-screen triangle of a flat colour at a fixed depth (clip z), as a particle pass would
/// draw its quads: with the depth test the renderer set up.
class FlatPass final : public window::ScenePass {
public:
    explicit FlatPass(float clip_z) : m_clip_z(clip_z) {}
    ~FlatPass() override {
        if (m_program != 0) glDeleteProgram(m_program);
        if (m_vao != 0) glDeleteVertexArrays(1, &m_vao);
    }
    FlatPass(const FlatPass&) = delete;
    FlatPass& operator=(const FlatPass&) = delete;

    void draw(const window::PassContext& context) override {
        ++draws;
        width = context.width;
        if (m_program == 0) build();
        glUseProgram(m_program);
        glUniform1f(glGetUniformLocation(m_program, "z"), m_clip_z);
        glBindVertexArray(m_vao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }
    int draws = 0;
    int width = 0;

private:
    void build() {
        const char* vs =
            "#version 330 core\nuniform float z;\nvoid main() {\n"
            "vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));\n"
            "gl_Position = vec4(p * 2.0 - 1.0, z, 1.0);\n}\n";
        const char* fs = "#version 330 core\nout vec4 o;\nvoid main() { o = vec4(1.0, 0.0, 1.0, 1.0); }\n";
        m_program = glCreateProgram();
        for (auto [stage, source] : {std::pair<GLenum, const char*>{GL_VERTEX_SHADER, vs},
                                     std::pair<GLenum, const char*>{GL_FRAGMENT_SHADER, fs}}) {
            const GLuint s = glCreateShader(stage);
            glShaderSource(s, 1, &source, nullptr);
            glCompileShader(s);
            glAttachShader(m_program, s);
            glDeleteShader(s);
        }
        glLinkProgram(m_program);
        glGenVertexArrays(1, &m_vao);
    }
    float m_clip_z;
    GLuint m_program = 0;
    GLuint m_vao = 0;
};

bool magenta(const window::Pixels& p, int x, int y) {
    const auto* c = p.at(x, y);
    return c[0] == 255 && c[1] == 0 && c[2] == 255;
}

class PassSlots : public WindowTest {};

TEST_F(PassSlots, TheTransparentSlotDrawsOverTheSkyAndBehindNearGround) {
    // The garage: a floor close to the camera, the sky above it.
    open("Garage");
    auto pass = std::make_unique<FlatPass>(0.999f);
    FlatPass* seen = pass.get();
    renderer->attach(window::Pass::Transparent, std::move(pass));
    frames(2);
    const window::Pixels p = renderer->read_screen();
    EXPECT_EQ(seen->width, renderer->internal_width());
    EXPECT_GE(seen->draws, 2);
    EXPECT_TRUE(magenta(p, 160, 2)) << "the sky is drawn before the transparent slot";
    EXPECT_FALSE(magenta(p, 160, 178)) << "the near floor hides what lies behind it";
}

TEST_F(PassSlots, AFadedMeshLeavesOutItsShareOfPixels) {
    open("Garage");
    renderer->set_resolution_scale(1.0f);  // the dither's 4 x 4 blocks are the picture's
    frames(2);
    const window::Pixels solid = renderer->read_screen();
    world->walk(
        [](SceneObject& o) {
            if (o.name() == "Car")
                if (auto* r = o.get_component<MeshRenderer>()) r->fade = 0.5f;
            return true;
        },
        true);
    frames(1);
    const window::Pixels faded = renderer->read_screen();
    // In every 4 x 4 block that the car covered wholly, and that stays car-coloured where it is drawn,
    // about half the pixels now show what lies behind.
    int changed = 0;
    int blocks = 0;
    for (int y = 0; y + 4 <= solid.height; y += 4)
        for (int x = 0; x + 4 <= solid.width; x += 4) {
            int differ = 0;
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i) {
                    const auto* a = solid.at(x + i, y + j);
                    const auto* b = faded.at(x + i, y + j);
                    differ += a[0] != b[0] || a[1] != b[1] || a[2] != b[2];
                }
            if (differ == 0) continue;
            ++blocks;
            changed += differ;
        }
    ASSERT_GT(blocks, 10) << "the car is in view";
    EXPECT_LE(changed, blocks * 8) << "no more than half of a block is left out";
}

TEST_F(PassSlots, AtLowACarHasABlobShadowAndNothingElseDarkens) {
    open("Garage");
    rw::quality::set_level(0);
    frames(2);
    const window::Pixels plain = renderer->read_screen();
    SceneObject* car = nullptr;
    world->walk(
        [&car](SceneObject& o) {
            if (o.name() == "Car") car = &o;
            return true;
        },
        true);
    ASSERT_NE(car, nullptr);
    car->add_component<VehicleController>();
    frames(1);
    const window::Pixels blob = renderer->read_screen();
    int darker = 0;
    int lighter = 0;
    for (int y = 0; y < plain.height; ++y)
        for (int x = 0; x < plain.width; ++x) {
            int a = 0;
            int b = 0;
            for (int c = 0; c < 3; ++c) {
                a += plain.at(x, y)[c];
                b += blob.at(x, y)[c];
            }
            darker += b + 30 < a ? 1 : 0;
            lighter += b > a ? 1 : 0;
        }
    EXPECT_GT(darker, 300) << "the floor under the car";
    EXPECT_EQ(lighter, 0);
}

}  // namespace
}  // namespace rw::test
