/*
 * Looks up the package's shader property names and keeps the resulting ids in one shared object.
 * The first call to Ids() constructs it, which runs the lookup in every member initialiser; later
 * calls return the same object by reference.
 */
#pragma once
// The shader values and material properties the ocean package writes and reads, by id.

#include "platform/render.h"

namespace Tidewright {

/// Every "tw_" name the package uses, resolved once for the process.
struct ShaderIds {
    rw::ShaderProperty OceanPosition = rw::shader_id("tw_OceanPosition");
    rw::ShaderProperty WaveScales = rw::shader_id("tw_WaveScales");
    rw::ShaderProperty WaveLengths = rw::shader_id("tw_WaveLengths");
    rw::ShaderProperty WaveExponents = rw::shader_id("tw_WaveExponents");
    rw::ShaderProperty WaveOffsets = rw::shader_id("tw_WaveOffsets");
    // In the wave state the height query reads, x and y are wave 0's direction along x and z,
    // while z and w are wave 1's; the 23 vector packs waves 2 and 3 alike.
    rw::ShaderProperty WaveDirection01 = rw::shader_id("tw_WaveDirection01");
    rw::ShaderProperty WaveDirection23 = rw::shader_id("tw_WaveDirection23");
    rw::ShaderProperty WaveConstants = rw::shader_id("tw_WaveConstants");
    rw::ShaderProperty WaveDerivativeConstants = rw::shader_id("tw_WaveDerivativeConstants");
    rw::ShaderProperty NormalMap0 = rw::shader_id("tw_NormalMap0");
    rw::ShaderProperty NormalMap1 = rw::shader_id("tw_NormalMap1");
    rw::ShaderProperty FoamMap = rw::shader_id("tw_FoamMap");
    rw::ShaderProperty LightDir = rw::shader_id("tw_LightDir");
    rw::ShaderProperty DeepWaterColorUnlit = rw::shader_id("tw_DeepWaterColorUnlit");
    rw::ShaderProperty DeepWaterIntensityZenith = rw::shader_id("tw_DeepWaterIntensityZenith");
    rw::ShaderProperty DeepWaterIntensityHorizon = rw::shader_id("tw_DeepWaterIntensityHorizon");
    rw::ShaderProperty DeepWaterIntensityDark = rw::shader_id("tw_DeepWaterIntensityDark");
    rw::ShaderProperty DeepWaterColor = rw::shader_id("tw_DeepWaterColor");
    rw::ShaderProperty Proj = rw::shader_id("tw_Proj");
    rw::ShaderProperty InvView = rw::shader_id("tw_InvView");
    // GridProjection's corners have fourth component 0, so a camera-to-world matrix turns them
    // without adding the camera's position.
    rw::ShaderProperty ViewCorner0 = rw::shader_id("tw_ViewCorner0");
    rw::ShaderProperty ViewCorner1 = rw::shader_id("tw_ViewCorner1");
    rw::ShaderProperty ViewCorner2 = rw::shader_id("tw_ViewCorner2");
    rw::ShaderProperty ViewCorner3 = rw::shader_id("tw_ViewCorner3");
    rw::ShaderProperty Pattern0 = rw::shader_id("tw_Pattern0");
    rw::ShaderProperty Pattern1 = rw::shader_id("tw_Pattern1");
    rw::ShaderProperty ViewSpaceUpDir = rw::shader_id("tw_ViewSpaceUpDir");
    rw::ShaderProperty ZenithScalar = rw::shader_id("tw_ZenithScalar");
    rw::ShaderProperty InvViewProj = rw::shader_id("tw_InvViewProj");
};

/// The ids, resolved on first use.
inline const ShaderIds& Ids() {
    // Being local to an inline function, this is one object for all source files, built once even
    // if threads make the first call together.
    static const ShaderIds ids;
    return ids;
}

}  // namespace Tidewright
