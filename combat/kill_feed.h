#pragma once
// The HUD's kill feed: a line such as "Grinder wrecked by rocket" the moment an enemy is destroyed (the
// level's counters still follow the delayed kill reports). The component sits on the HUD's feed object
// and writes its texts: the newest line first, each shown for `line_seconds` of real time.

#include <string>
#include <string_view>

#include "platform/engine.h"
#include "platform/ui.h"

class KillFeed final : public rw::Component {
public:
    /// Real seconds a line stays up.
    float line_seconds = 5.0f;

    /// The feed of the scene, registered at start.
    static inline rw::Ref<KillFeed> instance;

    void on_start() override;
    void on_update() override;

    /// Adds "<enemy> wrecked by <cause>" at the top; the oldest line gives way when all are taken.
    void Add(const std::string& enemy, const std::string& cause);
    /// Adds the line to the scene's feed, if it has one.
    static void report(std::string_view enemy, std::string_view cause);

    static void reflect(rw::Reflect<KillFeed>& r);

private:
    /// The texts on the feed's children, in order (the first one the newest), and the seconds each has
    /// left.
    void gather();
    static constexpr int k_lines = 3;
    rw::Ref<rw::Text> m_lines[k_lines];
    float m_left[k_lines] = {};
    int m_count = 0;
    bool m_gathered = false;
};
