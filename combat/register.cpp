#include "combat/register.h"

#include "combat/bomb_blast.h"
#include "combat/bomb_detection.h"
#include "combat/bomb_detection1.h"
#include "combat/double_power_hit.h"
#include "combat/enemy_collision.h"
#include "combat/player_collision.h"
#include "combat/ra_cast_in.h"
#include "combat/rocket_colision_checker.h"
#include "combat/rocket_fire.h"
#include "combat/target_locator.h"
#include "platform/reflect.h"

namespace combat {

void register_types() {
    rw::TypeRegistry& registry = rw::TypeRegistry::instance();
    registry.component<RaCastIn>("RaCastIn");
    registry.component<RocketFire>("RocketFire");
    registry.component<RocketColisionChecker>("RocketColisionChecker");
    registry.component<EnemyCollision>("EnemyCollision");
    registry.component<PlayerCollision>("PlayerCollision");
    registry.component<DoublePowerHit>("DoublePowerHit");
    registry.component<TargetLocator>("TargetLocator");
    registry.component<BombDetection>("BombDetection");
    registry.component<BombDetection1>("BombDetection1");
    registry.component<BombBlast>("BombBlast");
}

}  // namespace combat
