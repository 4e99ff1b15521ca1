/*
 * Enters component classes and one enumeration into the shared type registry under text names.
 * Nothing is discovered automatically here: a new component needs its declaration among the
 * includes and its own line in register_types(). Each name repeats the C++ type's own spelling,
 * but the two are not linked, so renaming a class leaves its string as it was until that is edited
 * too.
 */
#include "combat/register.h"

#include "combat/animate_crowd.h"
#include "combat/blast_effect.h"
#include "combat/bomb_blast.h"
#include "combat/bomb_detection.h"
#include "combat/bomb_detection1.h"
#include "combat/contact_event.h"
#include "combat/damage_effects.h"
#include "combat/double_power_hit.h"
#include "combat/enemy_collision.h"
#include "combat/explode_mesh.h"
#include "combat/explosion_control.h"
#include "combat/kill_feed.h"
#include "combat/look_at_camera.h"
#include "combat/my_barrier_effecter.h"
#include "combat/physical_explosion.h"
#include "combat/plane_destroyer.h"
#include "combat/player_collision.h"
#include "combat/ra_cast_in.h"
#include "combat/recoil_kick.h"
#include "combat/rocket_colision_checker.h"
#include "combat/rocket_fire.h"
#include "combat/rotation.h"
#include "combat/set_pieces.h"
#include "combat/target_locator.h"
#include "platform/reflect.h"

namespace combat {

void register_types() {
    rw::TypeRegistry& registry = rw::TypeRegistry::instance();
    // RaCastIn goes in before RocketFire although its btnfire field is a reference to a
    // RocketFire.
    registry.component<RaCastIn>("RaCastIn");
    registry.component<RocketFire>("RocketFire");
    registry.component<RocketColisionChecker>("RocketColisionChecker");
    // These two are named after what is hit: EnemyCollision acts on contacts with "EnemyCollider"
    // objects, and PlayerCollision, which sits on the enemy cars, on contacts with "Player"
    // objects.
    registry.component<EnemyCollision>("EnemyCollision");
    registry.component<PlayerCollision>("PlayerCollision");
    registry.component<DoublePowerHit>("DoublePowerHit");
    registry.component<TargetLocator>("TargetLocator");
    registry.component<KillFeed>("KillFeed");
    registry.component<BombDetection>("BombDetection");
    registry.component<BombDetection1>("BombDetection1");
    registry.component<BombBlast>("BombBlast");
    // Pairs each of the 18 sides with its text name. The values come from the enumerators, so the
    // order of this list does not matter to MyBarrierEffecter::direction(), which relies on the
    // numbers 0 to 17 set in the header. A side added there needs a pair here as well to have a
    // name.
    registry.enumeration<CollisionSide>("CollisionSide", {{"GlobalLeft", CollisionSide::GlobalLeft},
                                                          {"GlobalRight", CollisionSide::GlobalRight},
                                                          {"GlobalForward", CollisionSide::GlobalForward},
                                                          {"GlobalBackward", CollisionSide::GlobalBackward},
                                                          {"GlobalUp", CollisionSide::GlobalUp},
                                                          {"GlobalDown", CollisionSide::GlobalDown},
                                                          {"LocalLeft", CollisionSide::LocalLeft},
                                                          {"LocalRight", CollisionSide::LocalRight},
                                                          {"LocalForward", CollisionSide::LocalForward},
                                                          {"LocalBackward", CollisionSide::LocalBackward},
                                                          {"LocalUp", CollisionSide::LocalUp},
                                                          {"LocalDown", CollisionSide::LocalDown},
                                                          {"RefLeft", CollisionSide::RefLeft},
                                                          {"RefRight", CollisionSide::RefRight},
                                                          {"RefForward", CollisionSide::RefForward},
                                                          {"RefBackward", CollisionSide::RefBackward},
                                                          {"RefUp", CollisionSide::RefUp},
                                                          {"RefDown", CollisionSide::RefDown}});
    registry.component<MyBarrierEffecter>("MyBarrierEffecter");
    registry.component<PhysicalExplosion>("PhysicalExplosion");
    registry.component<ExplodeMesh>("ExplodeMesh");
    registry.component<PlaneDestroyer>("PlaneDestroyer");
    registry.component<BlastEffect>("BlastEffect");
    registry.component<DamageEffects>("DamageEffects");
    // Wreck has no header named after it among the includes, nor do getposition and fireclick
    // below. Their declarations arrive through the headers of other types, so dropping an include
    // that looks unused can break this function.
    registry.component<Wreck>("Wreck");
    registry.component<RecoilKick>("RecoilKick");
    registry.component<ExplosionControl>("ExplosionControl");
    registry.component<ContactEvent>("ContactEvent");
    registry.component<Animate_Crowd>("Animate_Crowd");
    // One header declares both billboard classes, and each still needs its own line.
    registry.component<LookAtCamera>("LookAtCamera");
    registry.component<BarLookAtCamera>("BarLookAtCamera");
    // The lower-case class names are the real ones, and the strings follow them letter for letter.
    registry.component<rotation>("rotation");
    registry.component<getposition>("getposition");
    registry.component<fireclick>("fireclick");
}

}  // namespace combat
