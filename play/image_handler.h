#pragma once
// The HUD's power and shield bar references, handed to the player car's power-up component by the level
// controller.

#include "platform/engine.h"
#include "platform/ui.h"

class ImageHandler : public rw::Component {
public:
    /// The cached instance behind `instance()`.
    static inline rw::Ref<ImageHandler> instance_;

    /// The power bar's container and fill, the shield bar's container and fill.
    rw::Ref<rw::SceneObject> powerBar;
    rw::Ref<rw::Image> power;
    rw::Ref<rw::SceneObject> shield;
    rw::Ref<rw::Image> shieldBar;

    /// The HUD's ImageHandler: the cached one while it lives, else the first active one in the loaded
    /// scenes (looked up again on every read while there is none); null when the scene has none.
    static ImageHandler* instance() {
        if (!instance_) instance_ = rw::find_first<ImageHandler>();
        return instance_.get();
    }

    static void reflect(rw::Reflect<ImageHandler>& r) {
        r.field("powerBar", &ImageHandler::powerBar).field("power", &ImageHandler::power);
        r.field("shield", &ImageHandler::shield).field("shieldBar", &ImageHandler::shieldBar);
        r.static_field("instance_", &ImageHandler::instance_);
        r.static_property("instance", &ImageHandler::instance);
    }
};
