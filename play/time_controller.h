#pragma once
// The level's countdown: counts the level's time limit down in game time, shows it as minutes and
// seconds, and fails the level through the level controller once the time has run out.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/ui.h"
#include "play/support.h"

class TimeController : public rw::Component {
public:
    /// The live countdown; set on creation.
    static inline rw::Ref<TimeController> instance;
    /// Set once the time-out has been handled, so it runs once.
    static inline bool isTimeOver = false;

    rw::Ref<rw::Text> timecounterText;
    /// Receives the time's-up message; its parent is the panel shown at time-out.
    rw::Ref<rw::Text> TimeUptext;
    /// Time limits in whole seconds, by level index modulo 10.
    std::vector<std::int32_t> timeToCompleteLevels;
    /// Remaining seconds.
    float timeToCompleteLevel = 0.0f;
    /// The level index modulo 10.
    std::int32_t remainder = 0;

    void on_create() override { instance = this; }
    void on_start() override;
    void on_update() override;

    /// Ten more seconds after a time-out; the button that calls it restores play itself.
    void starton_failtime();

    /// The label for `seconds` remaining: "0", the minutes, ":", the seconds on two digits ("02:05").
    static std::string label(float seconds);

    static void reflect(rw::Reflect<TimeController>& r);

private:
    /// What the label shows: whole minutes and the seconds past them.
    struct Shown {
        int minutes = 0;
        int seconds = 0;
        friend bool operator==(const Shown&, const Shown&) = default;
    };
    static Shown shown_of(float seconds);
    static std::string label(Shown shown);

    play::LabelText<Shown> m_label;
};
