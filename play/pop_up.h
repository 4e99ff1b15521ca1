#pragma once
// Shows a message panel each time its object is enabled; hiding it is left to other wiring.

#include <string>

#include "platform/engine.h"
#include "platform/ui.h"

class PopUp : public rw::Component {
public:
    rw::Ref<rw::SceneObject> pop_up_panel;
    std::string text_to_show;
    rw::Ref<rw::Text> pop_up_text;

    void on_enable() override {
        if (pop_up_panel) pop_up_panel->set_active(true);
        if (pop_up_text) pop_up_text->text = text_to_show;
    }

    static void reflect(rw::Reflect<PopUp>& r) {
        r.field("pop_up_panel", &PopUp::pop_up_panel).field("text_to_show", &PopUp::text_to_show);
        r.field("pop_up_text", &PopUp::pop_up_text);
    }
};
