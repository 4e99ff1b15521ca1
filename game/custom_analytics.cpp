/*
 * Turns level progress and free-form design events into single event names, sends them, and logs
 * each success. The public log functions convert spaces first, then pass the finished name to one
 * shared sender, whose false result makes them return before their success lines. Apart from that,
 * getConsentValue keeps a consent number in a static field and refreshes it from the store while
 * it is low. The functions are registered as static operations, so no component instance is
 * involved.
 */
#include "game/custom_analytics.h"

#include "game/keys.h"
#include "platform/analytics.h"
#include "platform/store.h"
#include "platform/system.h"

namespace {

// Event names carry no spaces: the service takes them as bare names.
std::string underscored(std::string text) {
    // Works on its own copy, so the caller's text is unchanged. Each space becomes one underscore,
    // so the length stays the same: "Desert Run" gives "Desert_Run". Other characters, tabs
    // included, pass through.
    for (char& c : text)
        if (c == ' ') c = '_';
    return text;
}

// Sends one event. A failure is written to the log as the front-end's one error line, and the caller
// skips the rest of its steps: nothing goes further than this.
bool sent(const std::string& event) {
    const rw::analytics::SendResult result = rw::analytics::log_event(event);
    if (!result.ok()) rw::log_error("Analytics: Error in Analytics: " + result.error);
    return result.ok();
}

}  // namespace

// For "Desert Run" and "4" the event is "level_started_Desert_Run_4". levelNo is appended as it
// comes, so it must hold no spaces itself. The first log line is written before sending and so
// appears even when the send fails.
void CustomAnalytics::logLevelStarted(const std::string& level, const std::string& levelNo) {
    const std::string l = underscored(level);
    rw::log("level  " + l);
    if (!sent("level_started_" + l + "_" + levelNo)) return;
    rw::log("Analytics: level_started" + l + "_" + levelNo);
    rw::log("Analytics: logLevelStarted:" + l + ":" + levelNo);
}

// The world is not part of the event name, so the same level and number in two worlds give the
// same event.
void CustomAnalytics::logLevelStarted(const std::string& world, const std::string& level,
                                      const std::string& levelNo) {
    (void)world;
    const std::string l = underscored(level);
    if (!sent("level_started_" + l + "_" + levelNo)) return;
    rw::log("Analytics: level_started" + l + "_" + levelNo);
}

void CustomAnalytics::logLevelFailed(const std::string& level, const std::string& levelNo) {
    const std::string l = underscored(level);
    if (!sent("level_failed_" + l + "_" + levelNo)) return;
    rw::log("Analytics: level_failed_" + l + "_" + levelNo);
}

void CustomAnalytics::logLevelFailed(const std::string& world, const std::string& level,
                                     const std::string& levelNo) {
    const std::string l = underscored(level);
    if (!sent("level_failed_" + l + "_" + levelNo)) return;
    rw::log("Analytics: level_failed_" + l + "_" + levelNo);
    // The world appears only in this log line, with its spaces kept, and only after a successful
    // send.
    rw::log("Analytics: logLevelFailed:" + world + ":" + l + ":" + levelNo);
}

void CustomAnalytics::logLevelCompleted(const std::string& level, const std::string& levelNo) {
    const std::string l = underscored(level);
    if (!sent("level_completed_" + l + "_" + levelNo)) return;
    rw::log("Analytics: level_completed_" + l + "_" + levelNo);
}

void CustomAnalytics::logLevelCompleted(const std::string& world, const std::string& level,
                                        const std::string& levelNo) {
    (void)world;
    // Passes the level on unconverted, since the two-argument form replaces the spaces itself.
    logLevelCompleted(level, levelNo);
}

void CustomAnalytics::logDesignEvent(const std::string& eventName) {
    const std::string e = underscored(eventName);
    if (!sent(e)) return;
    rw::log("Analytics: " + e);
}

// With 0 in the store the call returns 0 and the next one reads again. Once a 2 has been read, the
// test fails and the field answers without touching the store, so a later change there goes unseen
// while the field holds 2.
std::int32_t CustomAnalytics::getConsentValue() {
    // A consent above 1 is final for the run; 1 or less is looked up again on every call.
    if (ConsentValue <= 1) ConsentValue = rw::store().get_int(game::keys::ConsentValue, 0);
    return ConsentValue;
}

void CustomAnalytics::reflect(rw::Reflect<CustomAnalytics>& r) {
    r.static_field("ConsentValue", &CustomAnalytics::ConsentValue);
    // The casts pick one overload by its signature, as the bare name would be ambiguous. Both
    // forms share one registered name and differ in the number of parameters.
    r.static_op("logLevelStarted", static_cast<void (*)(const std::string&, const std::string&)>(
                                       &CustomAnalytics::logLevelStarted));
    r.static_op("logLevelStarted",
                static_cast<void (*)(const std::string&, const std::string&, const std::string&)>(
                    &CustomAnalytics::logLevelStarted));
    r.static_op("logLevelFailed", static_cast<void (*)(const std::string&, const std::string&)>(
                                      &CustomAnalytics::logLevelFailed));
    r.static_op("logLevelFailed",
                static_cast<void (*)(const std::string&, const std::string&, const std::string&)>(
                    &CustomAnalytics::logLevelFailed));
    r.static_op("logLevelCompleted", static_cast<void (*)(const std::string&, const std::string&)>(
                                         &CustomAnalytics::logLevelCompleted));
    r.static_op("logLevelCompleted",
                static_cast<void (*)(const std::string&, const std::string&, const std::string&)>(
                    &CustomAnalytics::logLevelCompleted));
    // These two have no overloads, so their addresses need no cast.
    r.static_op("logDesignEvent", &CustomAnalytics::logDesignEvent);
    r.static_op("getConsentValue", &CustomAnalytics::getConsentValue);
}
