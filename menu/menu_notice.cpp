#include "menu/menu_notice.h"

#include "platform/time.h"

void MenuNotice::Show(const std::string& text) {
    if (Message) Message->text = text;
    if (Plate) Plate->set_active(true);
    m_left = Seconds;
}

void MenuNotice::post(std::string_view text) {
    if (MenuNotice* notice = rw::find_first<MenuNotice>()) notice->Show(std::string(text));
}

void MenuNotice::on_start() {
    if (m_left <= 0.0f && Plate) Plate->set_active(false);
}

void MenuNotice::on_update() {
    if (m_left <= 0.0f) return;
    // Real time: a notice goes away on its own even while the game's time is slowed or stopped.
    m_left -= rw::time::unscaled_delta();
    if (m_left <= 0.0f && Plate) Plate->set_active(false);
}

void MenuNotice::reflect(rw::Reflect<MenuNotice>& r) {
    r.field("Plate", &MenuNotice::Plate)
        .field("Message", &MenuNotice::Message)
        .field("Seconds", &MenuNotice::Seconds)
        .min(0.1);
    r.op("Show", &MenuNotice::Show);
}
