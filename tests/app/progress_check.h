#pragma once
// The player's progress in a save, as the kill and soak tests of the bot read it: the shipped garage's
// cars owned, the balance and the levels unlocked; and the rules by which one such state may follow
// another through play, whatever moment the game was stopped at.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/store.h"

namespace rw::app::testing {

struct GarageCar {
    std::string owned_key;  ///< the save key that marks the car owned
    std::int32_t price = 0;
};

/// The shipped garage's cars, in catalog order.
inline std::vector<GarageCar> shipped_garage() {
    const auto read = [](const std::string& file) {
        std::ifstream in(std::string(RAMWAVE_CONTENT_DIR) + "/" + file);
        return nlohmann::json::parse(in);
    };
    const nlohmann::json cars = read("resources/PlayerCars.json").at("cars");
    std::vector<GarageCar> garage;
    for (const auto& car : cars) {
        const std::string showcase = car.at("playerCarShowcase").get<std::string>().substr(6);  // "asset:"
        garage.push_back({read(showcase).at("root").at("name").get<std::string>() + "(Clone)Owned",
                          car.at("price").get<std::int32_t>()});
    }
    return garage;
}

struct Progress {
    std::int32_t currency = 0;
    std::int32_t unlocked_levels = 0;
    std::int32_t session_currency = 0;
    std::int32_t selected_car = 0;
    std::vector<bool> owned;  ///< by catalog index
};

inline Progress progress_of(const Store& store, const std::vector<GarageCar>& garage) {
    Progress progress{store.get_int("Currency"),
                      store.get_int("UnlockedLevels"),
                      store.get_int("SessionCurrency"),
                      store.get_int("SelectedPlayerCarIndex"),
                      {}};
    for (const GarageCar& car : garage) progress.owned.push_back(store.get_int(car.owned_key) == 1);
    return progress;
}

/// Fails the test where `after` cannot come from `before` by play: a car lost, money spent without the
/// car bought, a level unlocked without its pay, a count gone backwards, a car chosen that is not owned.
inline void expect_follows(const Progress& before, const Progress& after,
                           const std::vector<GarageCar>& garage) {
    std::int64_t spent = 0;
    for (std::size_t car = 0; car < garage.size(); ++car) {
        EXPECT_FALSE(before.owned[car] && !after.owned[car]) << garage[car].owned_key << " was lost";
        if (after.owned[car] && !before.owned[car]) spent += garage[car].price;
    }
    // Pay comes in steps of 150 (an enemy destroyed, a level won) and 100 (a checkpoint); only a
    // purchase takes money, and only together with its car.
    const std::int64_t earned = std::int64_t{after.currency} - before.currency + spent;
    EXPECT_GE(after.unlocked_levels, before.unlocked_levels) << "levels were locked again";
    EXPECT_GE(earned, 150 * std::int64_t{after.unlocked_levels - before.unlocked_levels})
        << "balance " << before.currency << " -> " << after.currency << " with " << spent
        << " spent on cars: money spent without a car, or a level unlocked without its pay";
    EXPECT_GE(after.session_currency, before.session_currency) << "SessionCurrency went backwards";
    const auto chosen = static_cast<std::size_t>(after.selected_car);
    EXPECT_TRUE(after.selected_car >= 0 && chosen < garage.size() &&
                (after.owned[chosen] || garage[chosen].price == 0))
        << "the chosen car " << after.selected_car << " is not owned";
}

/// Takes back every car that costs money, with the money to buy them all again and the free car chosen;
/// with `levels`, locks every level but the first. One atomic group, as a player's action would be.
inline void restock(Store& store, const std::vector<GarageCar>& garage, bool levels) {
    store.atomic_group([&] {
        std::int32_t total = 0;
        for (const GarageCar& car : garage) {
            if (car.price == 0) continue;
            store.erase(car.owned_key);
            total += car.price;
        }
        store.set_int("Currency", total);
        store.set_int("SelectedPlayerCarIndex", 0);
        if (levels) {
            store.set_int("UnlockedLevels", 0);
            store.set_int("SelectedLevelIndex", 0);
        }
    });
}

}  // namespace rw::app::testing
