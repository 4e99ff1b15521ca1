#pragma once
// Shatters its object's mesh: `DivideMesh` makes one free-flying physics object per triangle (named "Tri"
// and the triangle's number within its sub-mesh), pushed out by an explosion and spun about the object's
// up axis, without gravity, and then removes the object. Nothing removes the pieces before the scene
// ends, so shatterable meshes are kept small.

#include <string>

#include "platform/engine.h"
#include "platform/render.h"

class ExplodeMesh : public rw::Component {
public:
    /// The explosion that throws every piece out: its strength and radius, from the object's position.
    static constexpr float k_piece_force = 100.0f;
    static constexpr float k_piece_radius = 100.0f;

    /// Shatters the mesh of the object's MeshFilter, drawn with its MeshRenderer's materials (one per
    /// sub-mesh). A mesh whose vertices lack a normal or a texture coordinate, or whose triangle lists
    /// are broken, is left whole and the reason logged.
    void DivideMesh();

    /// What keeps a mesh from being shattered, or empty when it can be.
    static std::string shatter_fault(const rw::Mesh& mesh);

    static void reflect(rw::Reflect<ExplodeMesh>& r) { r.op("DivideMesh", &ExplodeMesh::DivideMesh); }
};
