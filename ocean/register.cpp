/*
 * Adds the ocean's component classes to the shared type registry under names given as strings, so
 * renaming a class does not by itself change its registered name.
 */
#include "ocean/register.h"

#include "ocean/caustics_image_effect.h"
#include "ocean/ocean.h"
#include "ocean/ocean_camera.h"
#include "ocean/ocean_quality.h"
#include "platform/reflect.h"

namespace ocean {

void register_types() {
    rw::TypeRegistry& registry = rw::TypeRegistry::instance();
    registry.component<Tidewright::Ocean>("Ocean");
    registry.component<Tidewright::CausticsImageEffect>("CausticsImageEffect");
    registry.component<Tidewright::OceanCamera>("OceanCamera");
    registry.component<Tidewright::OceanQuality>("OceanQuality");
}

}  // namespace ocean
