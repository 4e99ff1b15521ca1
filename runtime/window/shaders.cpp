/*
 * Holds the GLSL text of the built-in shaders and turns it into linked programs whose uniforms
 * have been looked up. build walks the k_sources table, compile puts the common prelude in front
 * of each stage, and introspect fills in the locations the renderer sets itself and the list of
 * properties a material sets. The split rests on names: anything in a uniform block or starting
 * with rw_ stays off the material list. build has to run with a GL context current before find can
 * return a program, and the destructor needs that context to delete them.
 */
#include "runtime/window/shaders.h"

#include <algorithm>
#include <array>

namespace rw::window {

namespace {

// ---------------------------------------------------------------------------------------------------
// GLSL. Every stage starts with the version line and the two uniform blocks.

constexpr const char* k_prelude = R"(#version 330 core
layout(std140) uniform rw_Camera {
    mat4 rw_View;
    mat4 rw_Proj;
    mat4 rw_ViewProj;
    mat4 rw_InvViewProj;
    vec4 rw_CameraPos;
    vec4 rw_Clip;          // near, far, width, height
    vec4 rw_SunDir;        // towards the sun; w 1 when the scene has one
    vec4 rw_SunColor;      // colour times intensity
    vec4 rw_PointPos[4];   // position; w 1 when the light is used
    vec4 rw_PointColor[4]; // colour times intensity
    vec4 rw_Misc;          // x: seconds of real time, y: point lights in use (the first y of rw_Point*)
    mat4 rw_ShadowMatrix;  // world to the sun's shadow map: texture coordinates and depth, 0..1
    vec4 rw_ShadowParams;  // x: 1 when the sun casts shadows, y: normal offset in world units, z: one texel
    vec4 rw_Blobs[8];      // without a shadow map: the cars' centres (xyz) and their blob shadows' radius
};
layout(std140) uniform rw_Globals {
    mat4 tw_Proj;
    mat4 tw_InvView;
    mat4 tw_InvViewProj;
    mat4 rw_InvTwProj;     // the inverse of tw_Proj
    vec4 tw_ViewCorner0;
    vec4 tw_ViewCorner1;
    vec4 tw_ViewCorner2;
    vec4 tw_ViewCorner3;
    vec4 tw_WaveScales;
    vec4 tw_WaveLengths;
    vec4 tw_WaveExponents;
    vec4 tw_WaveOffsets;
    vec4 tw_WaveDirection01;
    vec4 tw_WaveDirection23;
    vec4 tw_WaveConstants;
    vec4 tw_WaveDerivativeConstants;
    vec4 tw_LightDir;
    vec4 tw_DeepWaterColor;
    vec4 tw_ViewSpaceUpDir;
    vec4 rw_GlobalScalars; // x: tw_OceanPosition, y: tw_ZenithScalar
};

// Powers by repeated squaring: Mesa's software renderer spends far more on pow().
float rw_pow5(float x) {
    float x2 = x * x;
    return x2 * x2 * x;
}
float rw_pow48(float x) {
    float x4 = x * x * x * x;
    float x16 = x4 * x4 * x4 * x4;
    return x16 * x16 * x16;
}
float rw_pow180(float x) {
    float x4 = x * x * x * x;
    float x16 = x4 * x4 * x4 * x4;
    float x32 = x16 * x16;
    float x128 = x32 * x32 * x32 * x32;
    return x128 * x32 * x16 * x4;
}

// The sky seen along a world direction: a gradient from the horizon to the zenith, a darker haze below
// the horizon, and the sun's disc and glow.
vec3 rw_sky(vec3 dir) {
    vec3 zenith = vec3(0.16, 0.36, 0.70);
    vec3 horizon = vec3(0.68, 0.80, 0.90);
    vec3 below = vec3(0.30, 0.38, 0.44);
    float h = dir.y;
    vec3 c = h >= 0.0 ? mix(horizon, zenith, exp2(0.45 * log2(max(h, 1e-20))))
                      : mix(horizon, below, sqrt(min(-h, 1.0)));
    float s = max(dot(dir, rw_SunDir.xyz), 0.0);
    float s2 = s * s;
    float s4 = s2 * s2;
    float glow = s4 * s4 * s2 * 0.16;
    float disc = s > 0.99 ? exp2(2400.0 * log2(s)) * 4.0 : 0.0;
    c += rw_SunColor.rgb * (disc + glow);
    return c;
}

// Distance haze towards the horizon colour, so the far edge of the world fades into the sky.
vec3 rw_fog(vec3 color, vec3 world) {
    vec3 d = world - rw_CameraPos.xyz;
    float far = rw_Clip.y;
    float f = clamp((length(d) - 0.25 * far) / (0.75 * far), 0.0, 1.0);
    if (f <= 0.0) return color;
    return mix(color, rw_sky(normalize(vec3(d.x, max(d.y, 0.0) * 0.2, d.z))), f * f);
}

// The four waves' height at a point of the sea (the height Ocean::GetHeightAt gives).
float rw_wave_height(vec2 xz) {
    vec4 dp = vec4(dot(tw_WaveDirection01.xy, xz), dot(tw_WaveDirection01.zw, xz),
                   dot(tw_WaveDirection23.xy, xz), dot(tw_WaveDirection23.zw, xz));
    vec4 w = sin((dp + tw_WaveOffsets) * tw_WaveConstants) * 0.5 + 0.5;
    vec4 live = vec4(notEqual(tw_WaveScales, vec4(0.0)));
    return rw_GlobalScalars.x + dot(live * tw_WaveScales * exp2(tw_WaveExponents * log2(max(w, 1e-6))), vec4(1.0));
}

vec4 rw_encode_normal(vec3 world_normal) {
    return vec4(normalize(mat3(rw_View) * world_normal) * 0.5 + 0.5, 1.0);
}
)";

// Vertex stage shared by the mesh shaders and the depth program. Normals have a matrix of their
// own because the model matrix would tilt them under uneven scale. The lengths of the model
// matrix's first three columns give the object's scale, so a vertex at x 0.5 on a piece scaled by
// 4 gets v_object.x 2 however the piece is turned; the wet edge and the _ObjectUV pattern measure
// in these units. The outputs have to match the inputs declared in k_mesh_fs_interface by name and
// type, or the program does not link.
constexpr const char* k_mesh_vs = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
uniform mat4 rw_Model;
uniform mat4 rw_NormalMatrix;
out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
out vec3 v_object;         // the object's own axes in world units (its scale applied, not its rotation)
out vec3 v_object_normal;  // the mesh's own normal
void main() {
    vec4 world = rw_Model * vec4(a_position, 1.0);
    v_world = world.xyz;
    v_normal = mat3(rw_NormalMatrix) * a_normal;
    v_uv = a_uv;
    vec3 scale = vec3(length(rw_Model[0].xyz), length(rw_Model[1].xyz), length(rw_Model[2].xyz));
    v_object = a_position * scale;
    v_object_normal = a_normal;
    gl_Position = rw_ViewProj * world;
}
)";

// What the mesh shaders' fragment stages take and give.
constexpr const char* k_mesh_fs_interface = R"(
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
in vec3 v_object;
in vec3 v_object_normal;
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform vec4 _MainTex_ST;
uniform sampler2DShadow rw_Shadow;
uniform float rw_Fade;  // 1 solid; below, a share of the pixels is left out in a fixed 4 x 4 pattern
layout(location = 0) out vec4 o_color;
layout(location = 1) out vec4 o_normal;
void rw_dither_fade() {
    if (rw_Fade >= 1.0) return;
    ivec2 p = ivec2(gl_FragCoord.xy) & 3;
    // The 4 x 4 Bayer matrix: each threshold once, neighbours far apart.
    int m[16] = int[16](0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5);
    if (rw_Fade * 16.0 <= float(m[p.y * 4 + p.x]) + 0.5) discard;
}
)";

constexpr const char* k_standard_fs = R"(
// How much of the sun reaches a point: 0 in the shadow of what the shadow map saw, 1 outside the map.
// Four taps of the compared lookup on a rotated square some two texels across: an edge softened over
// about three texels.
float rw_sun_shadow(vec3 world, vec3 n) {
    vec3 q = (rw_ShadowMatrix * vec4(world + n * rw_ShadowParams.y, 1.0)).xyz;
    if (q.x <= 0.0 || q.y <= 0.0 || q.x >= 1.0 || q.y >= 1.0 || q.z >= 1.0) return 1.0;
    float t = rw_ShadowParams.z * 1.6;
    return 0.25 * (texture(rw_Shadow, q + vec3(-0.75 * t, -0.25 * t, 0.0)) +
                   texture(rw_Shadow, q + vec3(0.25 * t, -0.75 * t, 0.0)) +
                   texture(rw_Shadow, q + vec3(0.75 * t, 0.25 * t, 0.0)) +
                   texture(rw_Shadow, q + vec3(-0.25 * t, 0.75 * t, 0.0)));
}
// Without a shadow map: a soft dark disc on upward ground under each car, so that nothing floats.
float rw_blob_shadow(vec3 world, vec3 n) {
    float lit = 1.0;
    if (n.y < 0.5) return lit;
    for (int i = 0; i < 8; ++i) {
        vec4 b = rw_Blobs[i];
        if (b.w <= 0.0) break;
        vec2 d = (world.xz - b.xz) / b.w;
        float r2 = dot(d, d);
        float below = b.y - world.y;
        if (r2 < 1.0 && below > 0.15 && below < 3.0) {
            float k = 1.0 - r2;
            lit *= 1.0 - 0.85 * k * (1.0 - below / 3.0);
        }
    }
    return lit;
}
// Texture coordinates: the mesh's own, or with _ObjectUV 1 the object's own axes in world units, on
// the plane each face lies in most (x-y for faces along z, z-y along x, x-z up or down), so that a
// pattern keeps its size on a piece of any scale and rotation.
uniform float _ObjectUV;
uniform float _WetEdge;
uniform vec4 _WetBox;
vec2 rw_surface_uv() {
    if (_ObjectUV < 0.5) return v_uv;
    vec3 a = abs(v_object_normal);
    if (a.y >= a.x && a.y >= a.z) return v_object.xz;
    return a.x >= a.z ? vec2(v_object.z * sign(v_object_normal.x), v_object.y)
                      : vec2(-v_object.x * sign(v_object_normal.z), v_object.y);
}
// A gentle tone curve on linear light: straight up to 0.7, then a shoulder that never clips.
vec3 rw_tone(vec3 x) {
    vec3 shoulder = 1.0 - 0.3 * exp2(-(x - 0.7) * 4.8089);  // 1 - 0.3 e^(-(x - 0.7) / 0.3)
    return mix(x, shoulder, step(0.7, x));
}
void main() {
    rw_dither_fade();
    vec3 n = normalize(v_normal);
    if (!gl_FrontFacing) n = -n;
    // Colours are authored in sRGB: shading adds light in linear space (squared, near enough) and the
    // result is toned and encoded back (the square root).
    vec3 albedo = _Color.rgb * texture(_MainTex, rw_surface_uv() * _MainTex_ST.xy + _MainTex_ST.zw).rgb;
    if (_WetEdge > 0.0) {
        // Darker, wetter sand towards the waterline: within _WetEdge of the sides of the box _WetBox.xy
        // (half sizes along the object's x and z) on upward faces.
        float edge = min(_WetBox.x - abs(v_object.x), _WetBox.y - abs(v_object.z));
        albedo *= 1.0 - 0.32 * (1.0 - smoothstep(0.0, _WetEdge, edge)) * step(0.5, v_object_normal.y);
        // On the sides, where the waves wash against them: a line of foam just above the water and
        // darker wet sand under it.
        if (v_object_normal.y < 0.5) {
            float above = v_world.y - rw_wave_height(v_world.xz);
            albedo *= above < 0.0 ? 0.6 : 0.8 + 0.2 * smoothstep(0.0, 0.8, above);
            albedo = mix(albedo, vec3(0.95, 0.97, 0.98), (1.0 - smoothstep(0.0, 0.3, abs(above - 0.1))) * 0.85);
        }
    }
    vec3 base = albedo * albedo;
    vec3 v = normalize(rw_CameraPos.xyz - v_world);
    // Sky light from above, bounce light from below, the sun, and the point lights.
    vec3 light = mix(vec3(0.05, 0.055, 0.06), vec3(0.20, 0.23, 0.28), n.y * 0.5 + 0.5);
    vec3 specular = vec3(0.0);
    if (rw_SunDir.w > 0.5) {
        vec3 l = rw_SunDir.xyz;
        float d = max(dot(n, l), 0.0);
        float lit = rw_ShadowParams.x > 0.5 ? rw_sun_shadow(v_world, n) : rw_blob_shadow(v_world, n);
        light += rw_SunColor.rgb * d * lit * 0.85;
        specular += rw_SunColor.rgb * rw_pow48(max(dot(n, normalize(l + v)), 0.0)) * 0.12 * step(0.0, d) * lit;
        light *= mix(1.0, lit, 0.35);  // the shade of a car dims the sky light under it too
    }
    int points = int(rw_Misc.y);
    for (int i = 0; i < points; ++i) {
        vec3 to = rw_PointPos[i].xyz - v_world;
        float d2 = dot(to, to);
        light += rw_PointColor[i].rgb * max(dot(n, to * inversesqrt(max(d2, 1e-6))), 0.0) / (1.0 + 0.15 * d2);
    }
    vec3 color = sqrt(rw_tone(base * light + specular));
    o_color = vec4(rw_fog(color, v_world), 1.0);
    o_normal = rw_encode_normal(n);
}
)";

// Writes the colour as authored: no lighting, tone curve or fog, though the fade still applies.
// The normal decodes to (0, 0, 1), towards the viewer, and its alpha of 0 makes the caustics pass
// copy these pixels unchanged, since that pass skips surfaces whose alpha is under 0.5.
constexpr const char* k_unlit_fs = R"(
void main() {
    rw_dither_fade();
    o_color = vec4(_Color.rgb * texture(_MainTex, v_uv * _MainTex_ST.xy + _MainTex_ST.zw).rgb, 1.0);
    o_normal = vec4(0.5, 0.5, 1.0, 0.0);
}
)";

// The projected grid: each vertex is a grid coordinate (u, v) in the unit square. The four view corners
// are the base-plane points onto which the grid's corners spread, in the projector's view space; their
// positions on the projector's screen bound the visible water. A vertex takes its place on that screen
// between the corners, its ray from the projector meets the base plane, and the four-wave height (the
// model GetHeightAt evaluates, with the same constants) lifts it. Rays that miss the plane (above the
// horizon) are laid down at the far distance.
constexpr const char* k_ocean_vs = R"(
layout(location = 0) in vec3 a_position;
out vec3 v_world;
out vec3 v_normal;
out float v_crest;
vec2 on_projector_screen(vec4 corner) {
    vec4 clip = tw_Proj * vec4(corner.xyz, 1.0);
    return clip.xy / clip.w;
}
vec3 to_world(vec2 ndc, float z) {
    vec4 view = rw_InvTwProj * vec4(ndc, z, 1.0);
    return (tw_InvView * vec4(view.xyz / view.w, 1.0)).xyz;
}
void main() {
    vec2 g = a_position.xy;
    vec2 s0 = on_projector_screen(tw_ViewCorner0);
    vec2 s1 = on_projector_screen(tw_ViewCorner1);
    vec2 s2 = on_projector_screen(tw_ViewCorner2);
    vec2 s3 = on_projector_screen(tw_ViewCorner3);
    vec2 ndc = mix(mix(s0, s1, g.x), mix(s3, s2, g.x), g.y);
    vec3 a = to_world(ndc, -1.0);
    vec3 d = to_world(ndc, 1.0) - a;
    float base = rw_GlobalScalars.x;
    vec3 p;
    float t = abs(d.y) > 1e-7 ? (base - a.y) / d.y : -1.0;
    if (t > 0.0) {
        p = a + d * t;
    } else {
        vec2 across = length(d.xz) > 1e-7 ? normalize(d.xz) : vec2(0.0, 1.0);
        p = vec3(rw_CameraPos.x, base, rw_CameraPos.z) + vec3(across.x, 0.0, across.y) * rw_Clip.y;
    }
    // h(p) = base + sum A_i w_i^e_i, w_i = sin(k_i (D_i . p + o_i)) / 2 + 1/2; a flat wave adds nothing.
    vec4 dp = vec4(dot(tw_WaveDirection01.xy, p.xz), dot(tw_WaveDirection01.zw, p.xz),
                   dot(tw_WaveDirection23.xy, p.xz), dot(tw_WaveDirection23.zw, p.xz));
    vec4 theta = (dp + tw_WaveOffsets) * tw_WaveConstants;
    vec4 w = sin(theta) * 0.5 + 0.5;
    vec4 live = vec4(notEqual(tw_WaveScales, vec4(0.0)));
    vec4 lw = log2(max(w, 1e-6));
    vec4 terms = live * tw_WaveScales * exp2(tw_WaveExponents * lw);
    // The analytic slope: dh/dx = sum C_i D_i.x cos(theta_i) w_i^(e_i - 1), the same for z.
    vec4 f = live * tw_WaveDerivativeConstants * cos(theta) * exp2((tw_WaveExponents - 1.0) * lw);
    vec4 dx = f * vec4(tw_WaveDirection01.x, tw_WaveDirection01.z, tw_WaveDirection23.x, tw_WaveDirection23.z);
    vec4 dz = f * vec4(tw_WaveDirection01.y, tw_WaveDirection01.w, tw_WaveDirection23.y, tw_WaveDirection23.w);
    float lift = dot(terms, vec4(1.0));
    p.y = base + lift;
    v_world = p;
    v_normal = normalize(vec3(-dot(dx, vec4(1.0)), 1.0, -dot(dz, vec4(1.0))));
    float band = dot(tw_WaveScales, vec4(1.0));
    v_crest = band > 0.0 ? lift / band : 0.0;
    gl_Position = rw_ViewProj * vec4(p, 1.0);
}
)";

// Water: two scrolling normal maps on the wave normal, the deep-water colour (already lit by the sun's
// height), the sky reflected by Fresnel, the sun's highlight and foam on the crests.
constexpr const char* k_ocean_fs = R"(
in vec3 v_world;
in vec3 v_normal;
in float v_crest;
uniform sampler2D tw_NormalMap0;
uniform vec4 tw_NormalMap0_ST;
uniform sampler2D tw_NormalMap1;
uniform vec4 tw_NormalMap1_ST;
uniform sampler2D tw_FoamMap;
uniform vec4 tw_FoamMap_ST;
layout(location = 0) out vec4 o_color;
layout(location = 1) out vec4 o_normal;
void main() {
    vec2 uv = v_world.xz;
    vec3 t0 = texture(tw_NormalMap0, uv * tw_NormalMap0_ST.xy + tw_NormalMap0_ST.zw).xyz * 2.0 - 1.0;
    vec3 t1 = texture(tw_NormalMap1, uv * tw_NormalMap1_ST.xy + tw_NormalMap1_ST.zw).xyz * 2.0 - 1.0;
    // Ripples and foam fade with distance, where they would shimmer finer than a pixel.
    float near = clamp(80.0 / length(rw_CameraPos.xyz - v_world), 0.15, 1.0);
    vec2 ripple = (t0.xy + t1.xy) * 0.5 * near;
    vec3 n = normalize(normalize(v_normal) + vec3(ripple.x, 0.0, ripple.y) * 0.6);
    vec3 v = normalize(rw_CameraPos.xyz - v_world);
    vec3 l = normalize(tw_LightDir.xyz);
    float facing = max(dot(n, v), 0.0);
    float fresnel = 0.02 + 0.98 * rw_pow5(1.0 - facing);
    vec3 r = reflect(-v, n);
    r.y = abs(r.y);
    vec3 deep = tw_DeepWaterColor.rgb * (0.55 + 0.45 * max(dot(n, l), 0.0));
    vec3 color = mix(deep, rw_sky(r), clamp(fresnel, 0.0, 1.0));
    vec3 sun = rw_SunDir.w > 0.5 ? rw_SunColor.rgb : vec3(1.0);
    color += sun * rw_pow180(max(dot(r, l), 0.0)) * 1.5;
    float foam = texture(tw_FoamMap, uv * tw_FoamMap_ST.xy + tw_FoamMap_ST.zw).r;
    foam *= smoothstep(0.7, 1.0, v_crest) * near;
    color = mix(color, vec3(0.92, 0.95, 0.97) * (0.6 + 0.4 * max(l.y, 0.0)), foam * 0.7);
    o_color = vec4(rw_fog(color, v_world), 1.0);
    o_normal = rw_encode_normal(n);
}
)";

// Needs no vertex attributes: ids 0, 1 and 2 give p (0, 0), (2, 0) and (0, 2), which land at (-1,
// -1), (3, -1) and (-1, 3). The part inside the screen has v_uv from 0 to 1, and a single triangle
// leaves no diagonal whose pixels are shaded twice. z equal to w puts it at depth 1, the far
// plane, so a less-or-equal depth test lets it through only where the depth buffer still holds 1.
constexpr const char* k_full_screen_vs = R"(
out vec2 v_uv;
void main() {
    // One triangle over the whole screen.
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    v_uv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 1.0, 1.0);
}
)";

// The pixel is carried back to the far plane through rw_InvViewProj, and the line from the camera
// to that point is the viewing direction. Cloud shapes depend on direction alone, so they stay put
// as the camera moves. Adding 0.12 to dir.y keeps the layer's coordinates bounded near the
// horizon: at 0.02 the factor is 1.6 / 0.14, about 11.4. The two noise weights add up to 1, so n
// stays within 0 and 1, and a value of 0.68, midway between the thresholds, gives half cover once
// dir.y reaches 0.25.
constexpr const char* k_sky_fs = R"(
in vec2 v_uv;
float rw_hash(vec2 p) {
    return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453);
}
float rw_noise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = p - i;
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(rw_hash(i), rw_hash(i + vec2(1.0, 0.0)), f.x),
               mix(rw_hash(i + vec2(0.0, 1.0)), rw_hash(i + vec2(1.0, 1.0)), f.x), f.y);
}
layout(location = 0) out vec4 o_color;
layout(location = 1) out vec4 o_normal;
void main() {
    vec4 far = rw_InvViewProj * vec4(v_uv * 2.0 - 1.0, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - rw_CameraPos.xyz);
    vec3 c = rw_sky(dir);
    // A few soft clouds on a high layer: value noise on the layer thresholded high, lit on the sun's
    // side, thinning towards the horizon where the haze takes over.
    if (dir.y > 0.02) {
        vec2 p = dir.xz / (dir.y + 0.12) * 1.6;
        float n = 0.65 * rw_noise(p) + 0.35 * rw_noise(p * 2.3 + 7.1);
        float cover = smoothstep(0.58, 0.78, n) * smoothstep(0.02, 0.25, dir.y);
        float lit = 0.85 + 0.15 * max(dot(dir, rw_SunDir.xyz), 0.0);
        c = mix(c, vec3(0.97, 0.97, 0.99) * lit, cover * 0.85);
    }
    o_color = vec4(c, 1.0);
    o_normal = vec4(0.5, 0.5, 0.5, 0.0);  // no surface: full-screen passes leave the sky alone
}
)";

// Passes all four channels through, alpha included. It reads by v_uv rather than by pixel, so
// source and target may differ in size and the texture's own filter decides how texels blend.
constexpr const char* k_copy_fs = R"(
in vec2 v_uv;
uniform sampler2D _MainTex;
layout(location = 0) out vec4 o_color;
void main() {
    o_color = texture(_MainTex, v_uv);
}
)";

// Caustics: where the depth-and-normals image holds a surface under the water (the water itself and
// the ground its waves cover; the sky and dry ground have none), the world point under each pixel comes
// back through tw_InvViewProj, and two scrolling patterns sampled there brighten it where they meet,
// the more so the more the surface faces up and the higher the sun.
constexpr const char* k_caustics_fs = R"(
in vec2 v_uv;
uniform sampler2D _MainTex;
uniform sampler2D rw_Depth;
uniform sampler2D rw_Normals;
uniform sampler2D tw_Pattern0;
uniform vec4 tw_Pattern0_ST;
uniform sampler2D tw_Pattern1;
uniform vec4 tw_Pattern1_ST;
layout(location = 0) out vec4 o_color;
void main() {
    // Images of the screen's size: each pixel reads its own texel, unfiltered.
    ivec2 pixel = ivec2(gl_FragCoord.xy);
    vec4 source = texelFetch(_MainTex, pixel, 0);
    vec4 surface = texelFetch(rw_Normals, pixel, 0);
    float depth = texelFetch(rw_Depth, pixel, 0).r;
    if (surface.a < 0.5 || depth >= 1.0) {
        o_color = source;
        return;
    }
    vec4 world = tw_InvViewProj * vec4(v_uv * 2.0 - 1.0, depth * 2.0 - 1.0, 1.0);
    world /= world.w;
    // Only what lies under the water's surface: nothing above the highest crest, and below it what
    // the four waves cover at that point (the height the ocean's own query gives), with a thin margin
    // so the surface itself keeps its light.
    float base = rw_GlobalScalars.x;
    float crest = base + dot(max(tw_WaveScales, vec4(0.0)), vec4(1.0));
    if (world.y > crest + 0.15) {
        o_color = source;
        return;
    }
    float water = rw_wave_height(world.xz);
    float under = clamp((water + 0.15 - world.y) * 10.0, 0.0, 1.0);
    if (under <= 0.0) {
        o_color = source;
        return;
    }
    vec3 n = normalize(surface.xyz * 2.0 - 1.0);
    float up = max(dot(n, normalize(tw_ViewSpaceUpDir.xyz)), 0.0) * under;
    float p0 = texture(tw_Pattern0, world.xz * tw_Pattern0_ST.xy + tw_Pattern0_ST.zw).r;
    float p1 = texture(tw_Pattern1, world.xz * tw_Pattern1_ST.xy + tw_Pattern1_ST.zw).r;
    float light = min(p0, p1) * up * up * rw_GlobalScalars.y;
    float fade = 1.0 - clamp(length(world.xyz - rw_CameraPos.xyz) / rw_Clip.y, 0.0, 1.0);
    o_color = vec4(source.rgb * (1.0 + 0.6 * light * fade) + vec3(0.04, 0.05, 0.06) * light * fade, source.a);
}
)";

// The world's internal image onto the window: a single bilinear tap moved towards the middle of its
// texel, so that it blends only across the window pixel where two texels meet (sharp, not blurred).
constexpr const char* k_upscale_fs = R"(
in vec2 v_uv;
uniform sampler2D _MainTex;
layout(location = 0) out vec4 o_color;
void main() {
    vec2 size = vec2(textureSize(_MainTex, 0));
    vec2 p = v_uv * size - 0.5;
    vec2 i = floor(p);
    vec2 f = clamp((p - i - 0.5) / max(fwidth(p), vec2(1e-4)) + 0.5, 0.0, 1.0);
    o_color = vec4(texture(_MainTex, (i + f + 0.5) / size).rgb, 1.0);
}
)";

// A bare full-screen pass: what a frame's cost is measured against.
constexpr const char* k_flat_fs = R"(
layout(location = 0) out vec4 o_color;
void main() {
    o_color = vec4(0.5, 0.5, 0.5, 1.0);
}
)";

// Empty because depth is written without any help from the fragment stage. k_mesh_fs_interface is
// left out of this program, so rw_dither_fade does not run and a mesh drawn with it fills the
// depth buffer without holes, whatever its fade.
constexpr const char* k_depth_fs = R"(
void main() {}
)";

// Dividing by rw_Clip.zw assumes that the camera block holds the size of the UI's target while
// this is in use. Pixels count down from the top and clip space counts up, hence the sign change
// on y: on a 1280 by 720 target, (320, 180) becomes (-0.5, -0.5) and lands at (-0.5, 0.5), in the
// upper left quarter.
constexpr const char* k_ui_vs = R"(
layout(location = 0) in vec2 a_position;  // pixels from the top-left
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    vec2 ndc = a_position / rw_Clip.zw * 2.0 - 1.0;
    gl_Position = vec4(ndc.x, -ndc.y, 0.0, 1.0);
}
)";

// Sprites and text: the texture's RGB times the vertex colour; a one-channel glyph atlas is coverage.
constexpr const char* k_ui_fs = R"(
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D _MainTex;
uniform float rw_Coverage;  // 1: the texture is a one-channel coverage mask (text)
layout(location = 0) out vec4 o_color;
void main() {
    vec4 t = texture(_MainTex, v_uv);
    o_color = rw_Coverage > 0.5 ? vec4(v_color.rgb, v_color.a * t.r) : v_color * t;
}
)";

struct Source {
    // What find looks for, and the key by which build marks the two-sided program.
    const char* name;
    const char* vertex;
    const char* fragment;
    // Must not be null, since compile hands it to glShaderSource as one of three strings.
    const char* fragment_interface;  ///< declarations the fragment stage shares with others, or ""
    // Makes introspect tie _MainTex to the image being processed instead of to a material
    // property.
    bool full_screen;
    bool material;  ///< a material may name it
};

// build compiles the rows in this order. The count is written out: a row added without raising it
// does not compile, and raising it without a row leaves null texts for build to trip over.
// Standard and Unlit share a vertex stage and an interface, which holds the fade, so a change to
// either text reaches both; the vertex stage also serves rw/Depth.
constexpr std::array<Source, 10> k_sources{{
    {"Standard", k_mesh_vs, k_standard_fs, k_mesh_fs_interface, false, true},
    {"Unlit", k_mesh_vs, k_unlit_fs, k_mesh_fs_interface, false, true},
    {"Tidewright/Ocean", k_ocean_vs, k_ocean_fs, "", false, true},
    {"Tidewright/Caustics", k_full_screen_vs, k_caustics_fs, "", true, true},
    {"rw/Sky", k_full_screen_vs, k_sky_fs, "", true, false},
    {"rw/Copy", k_full_screen_vs, k_copy_fs, "", true, false},
    {"rw/Upscale", k_full_screen_vs, k_upscale_fs, "", true, false},
    {"rw/Flat", k_full_screen_vs, k_flat_fs, "", true, false},
    {"rw/UI", k_ui_vs, k_ui_fs, "", false, false},
    {"rw/Depth", k_mesh_vs, k_depth_fs, "", false, false},
}};

// Joins prelude, interface and body into one source. The #version line has to come first and
// stands in the prelude alone, so the other texts must not repeat it. On failure log is filled,
// the shader object is gone and 0 comes back.
GLuint compile(GLenum stage, const char* interface, const char* body, std::string& log) {
    const GLuint shader = glCreateShader(stage);
    const char* parts[3] = {k_prelude, interface, body};
    glShaderSource(shader, 3, parts, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == 0) {
        char text[4096];
        glGetShaderInfoLog(shader, sizeof text, nullptr, text);
        log = text;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// substr shortens its count to what is left, so a name shorter than the prefix compares unequal
// instead of reading past its end.
bool starts_with(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

/// Finds the built-in uniforms and lists those the material provides, with texture units for samplers.
void introspect(Program& program) {
    const GLuint id = program.id;
    // glUniform1i and glUniform1f act on the program in use, so the defaults below need it bound.
    glUseProgram(id);
    for (const char* block : {"rw_Camera", "rw_Globals"}) {
        // Plain version 330 cannot state binding points in the shader text, so they are set here;
        // a buffer bound once at k_camera_block then feeds each program that has the block.
        const GLuint index = glGetUniformBlockIndex(id, block);
        if (index != GL_INVALID_INDEX)
            glUniformBlockBinding(id, index,
                                  std::string_view(block) == "rw_Camera" ? k_camera_block : k_globals_block);
    }
    // A program without one of these uniforms gets -1, and glUniform calls ignore that location,
    // so setting it needs no test.
    program.model = glGetUniformLocation(id, "rw_Model");
    program.normal_matrix = glGetUniformLocation(id, "rw_NormalMatrix");
    program.coverage = glGetUniformLocation(id, "rw_Coverage");
    program.fade = glGetUniformLocation(id, "rw_Fade");
    // Uniforms start at 0 after linking, and a fade of 0 discards every pixel. At 0.5 the
    // thresholds 8 to 15 fail, which leaves out 8 of every 16 pixels.
    if (program.fade >= 0) glUniform1f(program.fade, 1.0f);
    // Texture units are stored in the program, so setting them once lasts. The test leaves out
    // shaders that do not read the image.
    if (const GLint l = glGetUniformLocation(id, "rw_Depth"); l >= 0) glUniform1i(l, k_depth_unit);
    if (const GLint l = glGetUniformLocation(id, "rw_Normals"); l >= 0) glUniform1i(l, k_normals_unit);
    // The shadow map is read by a comparing sampler, and GL refuses to draw when samplers of
    // different types share a unit. Left at the default 0 it would meet the first material texture
    // there. Unlit declares this sampler through the shared interface without reading it, so the
    // lookup can yield -1.
    if (const GLint l = glGetUniformLocation(id, "rw_Shadow"); l >= 0) glUniform1i(l, k_shadow_unit);

    GLint count = 0;
    glGetProgramiv(id, GL_ACTIVE_UNIFORMS, &count);
    // Counts material textures alone: the ocean's two normal maps and its foam map take units 0 to
    // 2, in whatever order the driver lists them. The fixed units must lie outside the range a
    // program uses.
    GLint unit = 0;
    for (GLint i = 0; i < count; ++i) {
        char raw[128];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(id, static_cast<GLuint>(i), sizeof raw, &length, &size, &type, raw);
        const std::string_view name(raw, static_cast<std::size_t>(length));
        const GLuint index = static_cast<GLuint>(i);
        GLint block = -1;
        glGetActiveUniformsiv(id, 1, &index, GL_UNIFORM_BLOCK_INDEX, &block);
        // Block members have no location and get their values from buffers. This is why
        // tw_WaveScales is skipped while tw_FoamMap, which stands outside the blocks, becomes a
        // material property.
        if (block >= 0 || starts_with(name, "rw_")) continue;
        const GLint location = glGetUniformLocation(id, raw);
        // In a full-screen pass _MainTex is the picture being worked on, so it gets a fixed unit
        // and no material entry; in the mesh shaders the same name is an ordinary material
        // texture.
        if (program.full_screen && name == "_MainTex") {
            glUniform1i(location, k_source_unit);
            continue;
        }
        MaterialUniform u;
        u.location = location;
        if (type == GL_SAMPLER_2D) {
            u.kind = MaterialUniform::Kind::Texture;
            u.unit = unit++;
            u.property = std::string(name);
            glUniform1i(location, u.unit);
        } else if (type == GL_FLOAT_VEC4 && name.size() > 3 && name.substr(name.size() - 3) == "_ST") {
            // This test comes before the plain vector one, which would also match. tw_FoamMap_ST
            // is filed under tw_FoamMap, so the texture and its tiling and offset share one
            // property name. The size check keeps a bare _ST from yielding an empty name.
            u.kind = MaterialUniform::Kind::TextureTransform;
            u.property = std::string(name.substr(0, name.size() - 3));
        } else if (type == GL_FLOAT_VEC4) {
            u.kind = MaterialUniform::Kind::Vector;
            u.property = std::string(name);
        } else if (type == GL_FLOAT) {
            u.kind = MaterialUniform::Kind::Float;
            u.property = std::string(name);
        } else {
            // Other types get no entry and keep the value they had after linking.
            continue;
        }
        program.material.push_back(std::move(u));
    }
    glUseProgram(0);
}

}  // namespace

// Programs are GL objects that nothing else here frees; a library whose build stopped early
// deletes those it had finished.
ShaderLibrary::~ShaderLibrary() {
    for (const Program& p : m_programs) glDeleteProgram(p.id);
}

// Stops at the first shader that fails and names it in error. Programs finished by then remain in
// m_programs and can still be found, so callers have to go by the result. The list is not cleared
// at the start, so a second run would add each program again.
bool ShaderLibrary::build(std::string& error) {
    for (const Source& source : k_sources) {
        std::string log;
        const GLuint vs = compile(GL_VERTEX_SHADER, "", source.vertex, log);
        const GLuint fs =
            vs != 0 ? compile(GL_FRAGMENT_SHADER, source.fragment_interface, source.fragment, log) : 0;
        if (vs == 0 || fs == 0) {
            // Only the vertex shader can be left over here, as compile deletes the one that
            // failed.
            if (vs != 0) glDeleteShader(vs);
            error = std::string("shader ") + source.name + " does not compile: " + log;
            return false;
        }
        Program program;
        program.name = source.name;
        program.full_screen = source.full_screen;
        // The water sheet is seen from above and below, so it alone is marked; the name must match
        // its row in k_sources.
        program.two_sided = std::string_view(source.name) == "Tidewright/Ocean";
        program.id = glCreateProgram();
        glAttachShader(program.id, vs);
        glAttachShader(program.id, fs);
        glLinkProgram(program.id);
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint ok = 0;
        glGetProgramiv(program.id, GL_LINK_STATUS, &ok);
        if (ok == 0) {
            char text[4096];
            glGetProgramInfoLog(program.id, sizeof text, nullptr, text);
            error = std::string("shader ") + source.name + " does not link: " + text;
            // Not yet in m_programs, so the destructor would not reach it.
            glDeleteProgram(program.id);
            return false;
        }
        // Runs after a successful link, since uniform locations do not exist before it.
        introspect(program);
        m_programs.push_back(std::move(program));
    }
    return true;
}

// Exact, case-sensitive match, null for an unknown name. The pointer leads into m_programs, so
// take it once build has finished and do not keep it longer than the library.
const Program* ShaderLibrary::find(std::string_view name) const {
    auto it = std::find_if(m_programs.begin(), m_programs.end(),
                           [name](const Program& p) { return p.name == name; });
    return it == m_programs.end() ? nullptr : &*it;
}

// Reads the table rather than m_programs, so it works before build and without a GL context. It
// gives four names, from Standard to Tidewright/Caustics, as views of string constants that
// outlive the result.
std::vector<std::string_view> ShaderLibrary::material_shader_names() {
    std::vector<std::string_view> names;
    for (const Source& s : k_sources)
        if (s.material) names.emplace_back(s.name);
    return names;
}

}  // namespace rw::window
