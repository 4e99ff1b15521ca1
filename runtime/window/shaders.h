#pragma once
// Our shader set, named by a material's `shader` string, and what each program reads from materials.
//
//   Standard             lit colour: _Color, optional _MainTex (+ _MainTex_ST); the sun, up to four
//                        point lights and sky light; writes the depth-and-normals image
//   Unlit                _Color times optional _MainTex, no light
//   Tidewright/Ocean     the projected-grid ocean (docs/rendering.md)
//   Tidewright/Caustics  the caustics full-screen pass
// and, inside the renderer, rw/Sky, rw/Copy (a full-screen copy), rw/UI (sprites and text) and rw/Depth
// (depth only: the sun's shadow map).
//
// A program's uniforms that are not the renderer's own (rw_*) or in a uniform block are read from the
// material by name: a float from its floats, a vec4 from its colours (else its vectors), a sampler from
// its textures, and NAME_ST (scale.xy, offset.zw) from the texture slot NAME.

#include <string>
#include <string_view>
#include <vector>

#include "runtime/window/gl.h"

namespace rw::window {

/// Uniform block bindings shared by every program.
inline constexpr GLuint k_camera_block = 0;   ///< "rw_Camera": the camera, the lights, the screen
inline constexpr GLuint k_globals_block = 1;  ///< "rw_Globals": the global shader values

/// Texture units the renderer binds itself (material textures take units from 0).
inline constexpr GLint k_shadow_unit = 12;   ///< rw_Shadow: the sun's shadow map (depth, compared)
inline constexpr GLint k_source_unit = 13;   ///< _MainTex of a full-screen pass: the source image
inline constexpr GLint k_depth_unit = 14;    ///< rw_Depth: the camera's depth
inline constexpr GLint k_normals_unit = 15;  ///< rw_Normals: the camera's view-space normals

struct MaterialUniform {
    enum class Kind { Float, Vector, Texture, TextureTransform };
    Kind kind = Kind::Float;
    GLint location = -1;
    GLint unit = 0;
    std::string property;
};

struct Program {
    std::string name;
    GLuint id = 0;
    bool full_screen = false;
    /// Drawn without back-face culling (the ocean grid's winding depends on the view).
    bool two_sided = false;
    GLint model = -1;          ///< rw_Model
    GLint normal_matrix = -1;  ///< rw_NormalMatrix
    GLint coverage = -1;       ///< rw_Coverage (UI)
    GLint fade = -1;           ///< rw_Fade (meshes: the share of pixels left out, dithered)
    std::vector<MaterialUniform> material;
};

class ShaderLibrary {
public:
    ShaderLibrary() = default;
    ~ShaderLibrary();
    ShaderLibrary(const ShaderLibrary&) = delete;
    ShaderLibrary& operator=(const ShaderLibrary&) = delete;

    /// Compiles and links every program; false and `error` (the program and the driver's log) when one
    /// does not build.
    bool build(std::string& error);
    /// The program of a material's shader name, or null for a name not in the set.
    const Program* find(std::string_view name) const;
    static std::vector<std::string_view> material_shader_names();

private:
    std::vector<Program> m_programs;
};

}  // namespace rw::window
