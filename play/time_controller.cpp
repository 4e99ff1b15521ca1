/*
 * Takes a limit from the list at start, subtracts the frame time on each update and, on first
 * dropping below zero, shows the message and calls the level controller's OnFail. The static
 * isTimeOver makes that a single event until on_start or starton_failtime clears it. The label is
 * fed separately, through a small value that changes once a second.
 */
#include "play/time_controller.h"

#include <cmath>

#include "play/game_manager.h"
#include "play/support.h"

void TimeController::on_start() {
    if (!GameManager::instance) return;
    // Levels past the tenth reuse the limits: index 12 takes entry 2.
    remainder = GameManager::instance->Level_Index % 10;
    // A negative level index has a negative remainder and no limit of its own: the first level's serves.
    const std::int32_t* limit = play::entry_or_first(timeToCompleteLevels, remainder);
    // An empty list gives 0 seconds, so the first update with a positive delta runs the time-out.
    timeToCompleteLevel = limit != nullptr ? static_cast<float>(*limit) : 0.0f;
    isTimeOver = false;
}

// 125.9 seconds gives 125.9 / 60 cut to 2 minutes and 125 % 60 = 5 seconds, shown as "02:05".
TimeController::Shown TimeController::shown_of(float seconds) {
    return {static_cast<int>(std::fabs(seconds) / 60.0f), static_cast<int>(seconds) % 60};
}

std::string TimeController::label(Shown shown) {
    return "0" + std::to_string(shown.minutes) + ":" + (shown.seconds <= 9 ? "0" : "") +
           std::to_string(shown.seconds);
}

std::string TimeController::label(float seconds) {
    return label(shown_of(seconds));
}

void TimeController::on_update() {
    // Taken before the subtraction, so the frame that crosses zero still shows the last
    // non-negative time.
    const float shown = timeToCompleteLevel;
    if (timeToCompleteLevel >= 0.0f) timeToCompleteLevel -= rw::time::delta();
    if (timeToCompleteLevel < 0.0f && !isTimeOver) {
        if (TimeUptext) {
            if (rw::SceneObject* panel = TimeUptext->object().parent()) panel->set_active(true);
            TimeUptext->text = "Time's Up You Are Late ";
        }
        if (GameManager::instance) GameManager::instance->OnFail();
        isTimeOver = true;
    }
    // Passing whole minutes and seconds instead of the float lets frames within the same second
    // compare equal, so the text is not rebuilt.
    m_label.show(timecounterText, shown_of(shown), [](Shown value) { return label(value); });
}

// Both values must be reset: the time restarts the countdown, and the cleared flag lets a second
// time-out fail the level again.
void TimeController::starton_failtime() {
    timeToCompleteLevel = 10.0f;
    isTimeOver = false;
}

void TimeController::reflect(rw::Reflect<TimeController>& r) {
    r.field("timecounterText", &TimeController::timecounterText)
        .field("TimeUptext", &TimeController::TimeUptext);
    // Seconds per level: a limit of none or less would fail the level at once.
    r.field("timeToCompleteLevels", &TimeController::timeToCompleteLevels).min(1);
    r.field("timeToCompleteLevel", &TimeController::timeToCompleteLevel)
        .field("remainder", &TimeController::remainder);
    r.op("starton_failtime", &TimeController::starton_failtime);
    r.static_field("instance", &TimeController::instance)
        .static_field("isTimeOver", &TimeController::isTimeOver);
}
