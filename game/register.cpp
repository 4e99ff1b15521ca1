/*
 * Hands six types to the shared registry, each under its class name as a string: one as a plain
 * record, two through object_class with the Component kind, and three through component.
 */
#include "game/register.h"

#include "game/camera_shake.h"
#include "game/car_look.h"
#include "game/custom_analytics.h"
#include "game/level_host.h"
#include "game/level_music.h"
#include "game/sounds_manager.h"
#include "platform/reflect.h"

namespace game {

void register_types() {
    rw::TypeRegistry& registry = rw::TypeRegistry::instance();
    registry.record<CustomAnalytics>("CustomAnalytics");
    registry.object_class<LevelHost>("LevelHost", rw::ClassKind::Component);
    registry.object_class<CameraShake>("CameraShake", rw::ClassKind::Component);
    registry.component<SoundsManager>("SoundsManager");
    registry.component<LevelMusic>("LevelMusic");
    registry.component<CarLook>("CarLook");
}

}  // namespace game
