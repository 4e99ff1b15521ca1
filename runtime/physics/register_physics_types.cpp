// Registration of the physics and vehicle classes.

#include "platform/physics.h"
#include "platform/vehicle.h"

namespace rw::runtime {

// Enters the physics and vehicle classes into the shared type registry, each under the name given
// as text. Collider goes in through object_class with its kind spelled out, ahead of the four
// collider shapes, and the VehicleWheel record goes in just before VehicleController, whose
// reflected wheels field holds such wheels.
void register_physics_types() {
    TypeRegistry& reg = TypeRegistry::instance();
    reg.enumeration<ForceMode>("ForceMode", {{"Force", ForceMode::Force},
                                             {"Acceleration", ForceMode::Acceleration},
                                             {"Impulse", ForceMode::Impulse},
                                             {"VelocityChange", ForceMode::VelocityChange}});
    reg.component<RigidBody>("RigidBody");
    reg.object_class<Collider>("Collider", ClassKind::Component);
    reg.component<BoxCollider>("BoxCollider");
    reg.component<SphereCollider>("SphereCollider");
    reg.component<CapsuleCollider>("CapsuleCollider");
    reg.component<MeshCollider>("MeshCollider");
    reg.record<VehicleWheel>("VehicleWheel");
    reg.component<VehicleController>("VehicleController");
}

}  // namespace rw::runtime
