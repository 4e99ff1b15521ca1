#include "game/custom_analytics.h"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

#include "game/keys.h"
#include "platform/analytics.h"
#include "platform/store.h"
#include "platform/system.h"

namespace {

// Event names carry no spaces: the service takes them as bare names.
std::string underscored(std::string text) {
    for (char& c : text)
        if (c == ' ') c = '_';
    return text;
}

// "rw::analytics::AnalyticsError: cannot write ..." (the readable type name, then the message).
std::string describe(const std::exception& error) {
    const char* mangled = typeid(error).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                    std::free);
    return std::string(status == 0 && readable ? readable.get() : mangled) + ": " + error.what();
}

// Runs one analytics call; whatever fails inside is written to the log and goes no further.
template <class Body>
void guarded(Body&& body) {
    try {
        body();
    } catch (const std::exception& error) {
        rw::log_error("Analytics: Error in Analytics: " + describe(error));
    } catch (...) {
        rw::log_error("Analytics: Error in Analytics: unknown error");
    }
}

}  // namespace

void CustomAnalytics::logLevelStarted(const std::string& level, const std::string& levelNo) {
    guarded([&] {
        const std::string l = underscored(level);
        rw::log("level  " + l);
        rw::analytics::log_event("level_started_" + l + "_" + levelNo);
        rw::log("Analytics: level_started" + l + "_" + levelNo);
        rw::log("Analytics: logLevelStarted:" + l + ":" + levelNo);
    });
}

void CustomAnalytics::logLevelStarted(const std::string& world, const std::string& level,
                                      const std::string& levelNo) {
    (void)world;
    guarded([&] {
        const std::string l = underscored(level);
        rw::analytics::log_event("level_started_" + l + "_" + levelNo);
        rw::log("Analytics: level_started" + l + "_" + levelNo);
    });
}

void CustomAnalytics::logLevelFailed(const std::string& level, const std::string& levelNo) {
    guarded([&] {
        const std::string l = underscored(level);
        rw::analytics::log_event("level_failed_" + l + "_" + levelNo);
        rw::log("Analytics: level_failed_" + l + "_" + levelNo);
    });
}

void CustomAnalytics::logLevelFailed(const std::string& world, const std::string& level,
                                     const std::string& levelNo) {
    guarded([&] {
        const std::string l = underscored(level);
        rw::analytics::log_event("level_failed_" + l + "_" + levelNo);
        rw::log("Analytics: level_failed_" + l + "_" + levelNo);
        rw::log("Analytics: logLevelFailed:" + world + ":" + l + ":" + levelNo);
    });
}

void CustomAnalytics::logLevelCompleted(const std::string& level, const std::string& levelNo) {
    guarded([&] {
        const std::string l = underscored(level);
        rw::analytics::log_event("level_completed_" + l + "_" + levelNo);
        rw::log("Analytics: level_completed_" + l + "_" + levelNo);
    });
}

void CustomAnalytics::logLevelCompleted(const std::string& world, const std::string& level,
                                        const std::string& levelNo) {
    (void)world;
    logLevelCompleted(level, levelNo);
}

void CustomAnalytics::logDesignEvent(const std::string& eventName) {
    guarded([&] {
        const std::string e = underscored(eventName);
        rw::analytics::log_event(e);
        rw::log("Analytics: " + e);
    });
}

std::int32_t CustomAnalytics::getConsentValue() {
    // A consent above 1 is final for the run; 1 or less is looked up again on every call.
    guarded([] {
        if (ConsentValue <= 1) ConsentValue = rw::store().get_int(game::keys::ConsentValue, 0);
    });
    return ConsentValue;
}

void CustomAnalytics::reflect(rw::Reflect<CustomAnalytics>& r) {
    r.static_field("ConsentValue", &CustomAnalytics::ConsentValue);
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
    r.static_op("logDesignEvent", &CustomAnalytics::logDesignEvent);
    r.static_op("getConsentValue", &CustomAnalytics::getConsentValue);
}
