/*
 * Connects menu buttons to what they open: two components take the button on their own object at
 * start and pass its clicks to the ads facade, and a third loads a scene.
 */
#include "menu/store_buttons.h"

#include "platform/ads.h"

void RateUS::on_start() {
    // The lookup replaces whatever button the scene stored in the reflected field.
    RateUSButton = get_component<rw::Button>();
    // The facade present now answers the clicks; without one the button gets no listener.
    rw::Ref<rw::ZarvelAds> ads = &rw::deref(rw::ZarvelAds::Instance());
    RateUSButton->add_listener([ads] { ads->RateUs(); });
}

void RateUS::reflect(rw::Reflect<RateUS>& r) {
    r.field("RateUSButton", &RateUS::RateUSButton);
}

void MoreGames::on_start() {
    MoreAppsButton = get_component<rw::Button>();
    rw::Ref<rw::ZarvelAds> ads = &rw::deref(rw::ZarvelAds::Instance());
    MoreAppsButton->add_listener([ads] { ads->MoreApps(); });
}

void MoreGames::reflect(rw::Reflect<MoreGames>& r) {
    r.field("MoreAppsButton", &MoreGames::MoreAppsButton);
}

void MiniGameIndex::LoadScene() {
    rw::scenes::load(0);
}

void MiniGameIndex::reflect(rw::Reflect<MiniGameIndex>& r) {
    r.op("LoadScene", &MiniGameIndex::LoadScene);
}
