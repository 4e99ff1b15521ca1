// Registration of the physics, vehicle and health-bar classes (filled in with the physics backend).

namespace rw::runtime {

void register_physics_types() {}

}  // namespace rw::runtime
