#pragma once
// The analytics front-end: turns menu and level events into event names for the analytics service.
// A failed send is written to the log as one error line and ends that call; nothing it does can fail
// outward.

#include <cstdint>
#include <string>

#include "platform/reflect.h"

class CustomAnalytics {
public:
    /// The cached analytics consent; -1 until first read.
    static inline std::int32_t ConsentValue = -1;

    static void logLevelStarted(const std::string& level, const std::string& levelNo);
    static void logLevelStarted(const std::string& world, const std::string& level,
                                const std::string& levelNo);
    static void logLevelFailed(const std::string& level, const std::string& levelNo);
    static void logLevelFailed(const std::string& world, const std::string& level,
                               const std::string& levelNo);
    static void logLevelCompleted(const std::string& level, const std::string& levelNo);
    static void logLevelCompleted(const std::string& world, const std::string& level,
                                  const std::string& levelNo);
    static void logDesignEvent(const std::string& eventName);
    static std::int32_t getConsentValue();

    static void reflect(rw::Reflect<CustomAnalytics>& r);
};
