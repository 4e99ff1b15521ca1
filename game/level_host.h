#pragma once
// The level as the combat components see it: where kills and the player's destruction are reported, and
// the flags that say whether the level is lost, won or paused. The level controller implements it (and
// free drive, which has no outcome); combat reaches it through `instance` without knowing which.

#include "platform/engine.h"

namespace game {

class LevelHost : public rw::Component {
public:
    /// The level running now; set by its controller on creation, empty in a scene that has none.
    static inline rw::Ref<LevelHost> instance;

    /// The level is lost, won, paused.
    bool fail = false;
    bool success = false;
    bool pause = false;

    /// One enemy has been destroyed.
    virtual void Enemy_Count() = 0;
    /// The player's car has been destroyed (or the level is lost another way).
    virtual void OnFail() = 0;

    /// Calls Enemy_Count, or OnFail, after `delay` seconds of game time. The call is the level's own, so
    /// it arrives even when the car whose crash caused it is gone by then.
    void report_kill(float delay) { invoke(&LevelHost::Enemy_Count, delay); }
    void report_player_destroyed(float delay) { invoke(&LevelHost::OnFail, delay); }

    /// True while the level is paused, won or lost.
    bool stopped() const { return fail || success || pause; }

    static void reflect(rw::Reflect<LevelHost>& r) {
        r.field("fail", &LevelHost::fail)
            .field("success", &LevelHost::success)
            .field("pause", &LevelHost::pause);
        r.op("Enemy_Count", &LevelHost::Enemy_Count).op("OnFail", &LevelHost::OnFail);
    }
};

}  // namespace game
