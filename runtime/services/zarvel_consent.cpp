/*
 * Either skips to the main menu or shows the panel, whose two buttons share one path that saves
 * the answer and leaves.
 */
#include "runtime/services/zarvel_consent.h"

#include "platform/store.h"

namespace rw {

namespace {
constexpr const char* k_consent_key = "ConsentValue";
}

void ZarvelConsent::on_start() {
    // A refusal (1) counts as answered too.
    if (store().get_int(k_consent_key, 0) > 0) {
        scenes::load(k_main_menu_build_index);
        return;
    }
    if (Panel) Panel->set_active(true);
}

void ZarvelConsent::Accept() {
    answer(k_accepted);
}
void ZarvelConsent::Decline() {
    answer(k_declined);
}

void ZarvelConsent::answer(std::int32_t value) {
    // Stored before the load, so the next scene can already read it.
    store().set_int(k_consent_key, value);
    if (Panel) Panel->set_active(false);
    scenes::load(k_main_menu_build_index);
}

void ZarvelConsent::reflect(Reflect<ZarvelConsent>& r) {
    r.field("Panel", &ZarvelConsent::Panel);
    r.op("Accept", &ZarvelConsent::Accept).op("Decline", &ZarvelConsent::Decline);
}

}  // namespace rw
