/*
 * Enters the play components, and the records and enumeration registered with them, into the
 * engine's type registry under text names. Everything goes through one call, register_types, which
 * works on the registry's shared instance; a new type here needs its own line in it.
 */
#include "play/register.h"

#include "platform/reflect.h"
#include "play/car_recovery.h"
#include "play/chase_camera.h"
#include "play/check_point.h"
#include "play/drivers.h"
#include "play/driving_effects.h"
#include "play/enemies_count.h"
#include "play/free_mode_game_manager.h"
#include "play/game_manager.h"
#include "play/image_handler.h"
#include "play/objective_handler.h"
#include "play/pop_up.h"
#include "play/time_controller.h"
#include "play/typing.h"
#include "play/ui_manager.h"

namespace play {

void register_types() {
    rw::TypeRegistry& registry = rw::TypeRegistry::instance();
    // Each string repeats the class name exactly, odd spellings included. It is separate from the
    // C++ name, so renaming a class does not change the registered name.
    registry.component<GameManager>("GameManager");
    registry.component<TimeController>("TimeController");
    registry.component<UiManager>("UiManager");
    // These records nest: a Level holds Objectives, an Objective holds AssociatedObjects, and
    // ObjectiveHandler holds the Levels. They are entered from the innermost outwards, before the
    // component.
    registry.record<AssociatedObject>("AssociatedObject");
    registry.record<Objective>("Objective");
    registry.record<Level>("Level");
    registry.component<ObjectiveHandler>("ObjectiveHandler");
    registry.component<EnemiesCount>("EnemiesCount");
    registry.component<Typing>("Typing");
    // An enumeration has no reflect function to list its values, so the name of each one is paired
    // with it here.
    registry.enumeration<CheckPointType>("CheckPointType", {{"Score", CheckPointType::Score},
                                                            {"LastPoint", CheckPointType::LastPoint},
                                                            {"CityGround", CheckPointType::CityGround}});
    registry.component<CheckPoint>("CheckPoint");
    registry.component<PopUp>("PopUp");
    registry.component<ImageHandler>("ImageHandler");
    registry.component<Free_Mode_GameManager>("Free_Mode_GameManager");
    registry.component<PlayerDriver>("PlayerDriver");
    registry.record<EnemyTier>("EnemyTier");
    registry.component<EnemyDriver>("EnemyDriver");
    registry.component<CarRecovery>("CarRecovery");
    registry.component<DrivingEffects>("DrivingEffects");
    registry.component<ChaseCamera>("ChaseCamera");
}

}  // namespace play
