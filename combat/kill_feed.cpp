/*
 * Shows recent kills as lines of text that expire. A kill goes through report to the instance
 * registered at start, or is dropped if there is none; Add shifts the lines down and writes the
 * new one on top, and on_update hides those whose time has run out. m_lines and m_left share an
 * index, 0 being the top.
 */
#include "combat/kill_feed.h"

#include <algorithm>

#include "platform/time.h"

void KillFeed::gather() {
    m_gathered = true;
    m_count = 0;
    for (rw::SceneObject* child : object().children()) {
        if (m_count == k_lines) break;
        if (auto* text = child->get_component<rw::Text>()) {
            m_lines[m_count] = text;
            text->text.clear();
            child->set_active(false);
            ++m_count;
        }
    }
}

void KillFeed::on_start() {
    instance = this;
    if (!m_gathered) gather();
}

void KillFeed::on_update() {
    // Unscaled time, so lines still expire while the game clock is slowed or stopped.
    const float dt = rw::time::unscaled_delta();
    for (int i = 0; i < m_count; ++i) {
        rw::Text* line = m_lines[i].get();
        if (line == nullptr || m_left[i] <= 0.0f) continue;
        m_left[i] -= dt;
        if (m_left[i] <= 0.0f) line->object().set_active(false);
    }
}

void KillFeed::Add(const std::string& enemy, const std::string& cause) {
    // Add is also an operation that can run before on_start; m_gathered then keeps on_start from
    // clearing the line just written.
    if (!m_gathered) gather();
    if (m_count == 0) return;
    // Every line moves down one; the new one takes the top.
    for (int i = m_count - 1; i > 0; --i) {
        rw::Text* to = m_lines[i].get();
        const rw::Text* from = m_lines[i - 1].get();
        if (to == nullptr || from == nullptr) continue;
        // Going from the bottom up, each line is read before it is overwritten, and the lowest
        // text drops off.
        to->text = from->text;
        m_left[i] = m_left[i - 1];
        to->object().set_active(m_left[i] > 0.0f);
    }
    rw::Text* top = m_lines[0].get();
    if (top == nullptr) return;
    // The enemy's own name, without the mark its spawned copy carries ("Grinder(Clone)").
    top->text.assign(enemy, 0, enemy.find('('));
    top->text += " wrecked by ";
    top->text += cause;
    m_left[0] = std::max(line_seconds, 0.0f);
    top->object().set_active(true);
}

void KillFeed::report(std::string_view enemy, std::string_view cause) {
    if (instance) instance->Add(std::string(enemy), std::string(cause));
}

void KillFeed::reflect(rw::Reflect<KillFeed>& r) {
    r.field("line_seconds", &KillFeed::line_seconds).min(0.0);
    r.op("Add", &KillFeed::Add);
    r.static_field("instance", &KillFeed::instance);
}
