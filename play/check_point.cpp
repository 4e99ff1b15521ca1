/*
 * Pays currency into the store when a collider tagged "Player" enters the volume; the authored
 * type decides which balance grows.
 */
#include "play/check_point.h"

#include "game/keys.h"
#include "platform/physics.h"
#include "platform/store.h"
#include "play/support.h"

namespace {
constexpr std::int32_t k_score_point_pay = 100;
}

void CheckPoint::on_trigger_enter(rw::Collider& other) {
    if (!other.compare_tag("Player")) return;
    rw::Store& store = rw::store();
    switch (type) {
        case CheckPointType::Score:
            store.set_int(game::keys::SessionCurrency,
                          play::add_stored(store.get_int(game::keys::SessionCurrency, 0), k_score_point_pay));
            break;
        case CheckPointType::LastPoint:
            // With 300 in Currency and 200 in SessionCurrency this stores 500; both absent keys
            // read as 0.
            store.set_int(game::keys::Currency,
                          play::add_stored(store.get_int(game::keys::Currency, 0),
                                           store.get_int(game::keys::SessionCurrency, 0)));
            break;
        case CheckPointType::CityGround:
            break;
    }
}
