#pragma once
// A bomb fuse: a trigger volume that a player's or an enemy's car lights by driving into it. It burns for
// 10 frames on the HUD fuse bar, then switches its blast on and itself off, so each fuse goes off once.

#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/ui.h"

namespace combat {

/// What a burning fuse's bar gains each frame: it is full on the 10th frame.
inline constexpr float k_fuse_per_frame = 0.1f;

/// One frame of a fuse: a burning fuse shows its indicator and bar and fills the bar; a full bar sets the
/// blast off (its object and its BombBlast switched on), hides the indicator and bar, empties the bar
/// and switches the fuse's own object off.
void burn_fuse(rw::Component& fuse, bool& bombActivate, const rw::Ref<rw::SceneObject>& bombImg,
               const rw::Ref<rw::Image>& bombBar, const rw::Ref<rw::SceneObject>& bombObj);

}  // namespace combat

class BombDetection : public rw::Component {
public:
    /// The blast object switched on when the fuse ends.
    rw::Ref<rw::SceneObject> bombObj;
    /// HUD indicator shown while the fuse burns, and the fuse bar.
    rw::Ref<rw::SceneObject> bombImg;
    rw::Ref<rw::Image> bombBar;
    bool bombActivate = false;

    void on_start() override { bombActivate = false; }
    /// A "Player" or "EnemyCollider" collider lights the fuse.
    void on_trigger_enter(rw::Collider& other) override;
    void on_update() override { combat::burn_fuse(*this, bombActivate, bombImg, bombBar, bombObj); }

    static void reflect(rw::Reflect<BombDetection>& r) {
        r.field("bombObj", &BombDetection::bombObj).field("bombImg", &BombDetection::bombImg);
        r.field("bombBar", &BombDetection::bombBar).field("bombActivate", &BombDetection::bombActivate);
    }
};
