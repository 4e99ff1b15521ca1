#pragma once
// Dune grass and rocks on a block of ground, scattered by a seeded generator in a band along its edge:
// inside the sea walls and outside the lanes the cars drive (the jumps' lanes run 20 units in from the
// shore). Only drawn: they carry no collider, so nothing the cars touch changes. The mesh is made once
// when the object starts, one sub-mesh for the grass and one for the rocks.

#include <cstdint>

#include "platform/render.h"

namespace rw::runtime {

class GroundScatter final : public Component {
public:
    std::int32_t seed = 1;
    /// The ground's top, centred on the object, at the object's height.
    Vec2 size{240.0f, 240.0f};
    /// The band's inner and outer distance from the edge.
    float band_inner = 9.0f;
    float band_outer = 2.0f;
    std::int32_t tufts = 360;
    std::int32_t rocks = 70;
    Ref<Material> grass;
    Ref<Material> rock;

    void on_start() override;
    static void reflect(Reflect<GroundScatter>& r);
};

/// Fills `mesh` with the scatter of `scatter`'s settings (sub-mesh 0 grass, 1 rocks), in the object's
/// own space: the same mesh for the same settings on every machine.
void build_ground_scatter(const GroundScatter& scatter, Mesh& mesh);

}  // namespace rw::runtime
