#pragma once
// Keyboard switches for a demolition set: while Q is held the first explosion object shows, while E is
// held the second; while W is held the second wall shows and the first is hidden. Keys are tested as
// held every frame; nothing switches them back. W is also the driving throttle, so in a play scene the
// walls swap the first time the car accelerates.

#include "platform/engine.h"

class ExplosionControl : public rw::Component {
public:
    rw::Ref<rw::SceneObject> explosion1;
    rw::Ref<rw::SceneObject> explosion2;
    rw::Ref<rw::SceneObject> wall1;
    rw::Ref<rw::SceneObject> wall2;

    void on_update() override;

    static void reflect(rw::Reflect<ExplosionControl>& r) {
        r.field("explosion1", &ExplosionControl::explosion1)
            .field("explosion2", &ExplosionControl::explosion2);
        r.field("wall1", &ExplosionControl::wall1).field("wall2", &ExplosionControl::wall2);
    }
};
