#pragma once
// A bomb fuse that also re-arms the rocket fire button when it is lit ("Player", "EnemyCollider" or
// "Bomb"): one rocket per lighting. It burns and goes off as BombDetection does. The level controller's
// fire handler reaches the fire button through `inst`.

#include "combat/bomb_detection.h"
#include "platform/engine.h"
#include "platform/ui.h"

class BombDetection1 : public rw::Component {
public:
    /// The blast object switched on when the fuse ends.
    rw::Ref<rw::SceneObject> bombObj;
    /// HUD indicator shown while the fuse burns, and the fuse bar.
    rw::Ref<rw::SceneObject> bombImg;
    rw::Ref<rw::Image> bombBar;
    bool bombActivate = false;
    /// The rocket fire button (an object with a Button).
    rw::Ref<rw::SceneObject> firebutton;

    /// The fuse registered last at start.
    static inline rw::Ref<BombDetection1> inst;

    void on_start() override {
        bombActivate = false;
        inst = this;
    }
    /// Lights the fuse and makes the fire button usable again at once.
    void on_trigger_enter(rw::Collider& other) override;
    void on_update() override { combat::burn_fuse(*this, bombActivate, bombImg, bombBar, bombObj); }

    static void reflect(rw::Reflect<BombDetection1>& r) {
        r.field("bombObj", &BombDetection1::bombObj).field("bombImg", &BombDetection1::bombImg);
        r.field("bombBar", &BombDetection1::bombBar).field("bombActivate", &BombDetection1::bombActivate);
        r.field("firebutton", &BombDetection1::firebutton);
        r.static_field("inst", &BombDetection1::inst);
    }
};
