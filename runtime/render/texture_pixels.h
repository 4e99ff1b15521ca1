#pragma once
// The pixels of textures that content describes by size: deterministic generators, named in content,
// that make the same tileable image from the same size and seed on every machine.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/render.h"

namespace rw::runtime {

/// The generator names content may use ("" is plain white).
std::span<const std::string_view> texture_generators();
bool is_texture_generator(std::string_view name);

/// The texture's pixels, RGBA with 8 bits a channel, rows from v = 0 up. An unknown generator gives white.
///   water_normals  a normal map of rippled water: tangent-space normals in RGB (B along the surface
///                  normal), the ripple height in A
///   foam           soft white foam patches: coverage in every channel
///   caustics       bright light lines of refracted sunlight on a dark ground: intensity in every channel
///   sand           warm sand with broad colour patches, wind ripples across v and grains
///   planks         five wooden boards across v with grain, gaps and a joint each
///   ribs           corrugated steel, twelve ribs across u with rust streaks (grey: tint it)
///   stripes        red and white slanted bands
///   chevrons       yellow arrows up v on black, symmetric about u = 0.5
///   concrete       mottled grey panels with a joint along the tile's edges (grey: tint it)
std::vector<std::uint8_t> texture_pixels(const Texture& texture);

/// Registers the "texture" content kind (width, height, generator, seed).
void register_texture_content();

}  // namespace rw::runtime
