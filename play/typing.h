#pragma once
// A typewriter on a text label: reveals a message one character per step after a start delay, then hides
// the label's panel four seconds after typing stops. Every wait is in game time.

#include <string>

#include "platform/engine.h"
#include "platform/ui.h"

class Typing : public rw::Component {
public:
    std::string message = "Hello World";
    /// The label that shows the text; the one on this object, found on creation.
    rw::Ref<rw::Text> textComp;
    /// Seconds before the first step, and between steps.
    float startdelay = 2.0f;
    float typingDelay = 0.01f;

    void on_create() override { textComp = get_component<rw::Text>(); }

    /// Types `msg` after `startTime` seconds; returns at once.
    void Typer(std::string msg, float startTime);

    /// Shows the empty text, then one more character per step up to the whole message, then clears.
    rw::Routine TypeIn();
    /// Four seconds on, hides this object's parent panel and empties the label.
    rw::Routine clearText();
    /// The reverse of TypeIn: from the whole message down to the empty text.
    rw::Routine TypeOff();

    static void reflect(rw::Reflect<Typing>& r);

private:
    void show_prefix(std::size_t characters);
};
