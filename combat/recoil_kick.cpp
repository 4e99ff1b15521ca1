/*
 * Eases the body back to its rest pose after a shot: kick() sets m_left to 1, and on_update() runs
 * it down to 0 and places the body from it.
 */
#include "combat/recoil_kick.h"

#include <algorithm>

#include "platform/math.h"

void RecoilKick::kick() {
    if (!body) return;
    // Taken only once: a second kick in mid-recoil would otherwise store the displaced pose as
    // rest.
    if (!m_rest_known) {
        m_rest_known = true;
        m_rest_position = body->transform().local_position();
        m_rest_rotation = body->transform().local_rotation();
    }
    m_left = 1.0f;
}

void RecoilKick::on_update() {
    if (!body || !m_rest_known || m_left <= 0.0f) return;
    m_left = recover > 0.0f ? std::max(0.0f, m_left - rw::time::unscaled_delta() / recover) : 0.0f;
    // Halfway, m_left 0.5 gives k 0.25: 0.045 units back and 0.75 degrees of pitch at the default
    // settings.
    const float k = m_left * m_left;  // back fast, then settling
    rw::Transform& t = body->transform();
    t.set_local_position(m_rest_position - rw::Vec3(0.0f, 0.0f, distance * k));
    t.set_local_rotation(m_rest_rotation * rw::math::euler(-pitch * k, 0.0f, 0.0f));
}

void RecoilKick::reflect(rw::Reflect<RecoilKick>& r) {
    r.field("body", &RecoilKick::body).field("distance", &RecoilKick::distance).min(0);
    r.field("pitch", &RecoilKick::pitch).field("recover", &RecoilKick::recover).min(0);
}
