#pragma once
// A short notice over a menu screen ("Not enough coins", "Sandviper bought"): its message shows for a
// few seconds of real time, then hides again. Every action of a menu that changes nothing else on the
// screen answers through it, so that no press goes by without a visible answer.

#include <string>
#include <string_view>

#include "platform/engine.h"
#include "platform/ui.h"

class MenuNotice : public rw::Component {
public:
    /// The notice's plate (shown while a notice is up) and the label on it.
    rw::Ref<rw::SceneObject> Plate;
    rw::Ref<rw::Text> Message;
    /// How long a notice stays, in real seconds.
    float Seconds = 2.5f;

    /// Shows `text` now, in place of any notice still up, for `Seconds`.
    void Show(const std::string& text);
    /// Shows `text` on the loaded scenes' notice, if there is one (a scene without one stays silent).
    static void post(std::string_view text);

    void on_start() override;
    void on_update() override;
    static void reflect(rw::Reflect<MenuNotice>& r);

private:
    float m_left = 0.0f;
};
