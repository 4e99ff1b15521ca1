// A purchase survives kill -9 whole: a child process buys cars in the garage and is killed at random
// moments. After every kill the save opens cleanly and passes SQLite's integrity check, the money spent
// is exactly the price of the cars owned, nothing went backwards (no car lost, no money back), and every
// purchase the child lived to report is kept.

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <string>

#include "runtime/core/fixture.h"
#include "runtime/store/open_save.h"
#include "runtime/store/sqlite_store.h"
#include "tests/runtime/store/store_test_support.h"
#include "tests/support/child_process.h"

namespace rw::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = test::ChildProcess::Clock;

constexpr int k_cars = 200;
constexpr int k_rounds = 40;

std::int32_t price(int car) {
    return 1 + car % 5;
}

std::string owned_key(int car) {
    return "Car" + std::to_string(car) + "Showcase(Clone)Owned";
}

// A garage of k_cars cars and nothing else.
void write_garage(const test::ContentDir& content) {
    content.build({"Menu"});
    json cars = json::array();
    for (int car = 0; car < k_cars; ++car) {
        const std::string name = "Car" + std::to_string(car) + "Showcase";
        content.write("templates/" + name + ".json",
                      json{{"kind", "template"}, {"root", {{"name", name}}}}.dump());
        cars.push_back({{"playerCarShowcase", "asset:templates/" + name + ".json"}, {"price", price(car)}});
    }
    content.write("resources/PlayerCars.json",
                  json{{"kind", "data"}, {"$type", "PlayerCars"}, {"cars", cars}}.dump());
    content.write("scenes/Menu.json", R"({"kind": "scene", "objects": [
        {"name": "Menu", "components": [{"$type": "PL_MainMenuHandler", "Count_Text": "/Count",
          "carSpawnLocation": "/Spot", "currency": "/Currency", "buyCarButton": "/Buy",
          "selectCarButton": "/Select", "unlockCarsBtn": "/UnlockCars", "unlockLevelsBtn": "/UnlockLevels"}]},
        {"name": "Spot"}, {"name": "Select"}, {"name": "UnlockCars"}, {"name": "UnlockLevels"},
        {"name": "Count", "components": [{"$type": "Text"}]},
        {"name": "Currency", "components": [{"$type": "Text"}]},
        {"name": "Buy", "children": [{"name": "Label", "components": [{"$type": "Text"}]}]}]})");
}

TEST(PurchaseDurability, MoneySpentAndCarOwnedSurviveKillNineTogether) {
    test::ContentDir content;
    write_garage(content);
    runtime::testing::TempDir dir;
    const fs::path path = dir / "save.db";
    std::int32_t budget = 0;
    for (int car = 0; car < k_cars; ++car) budget += price(car);
    runtime::SqliteStore::open(path, {})->set_int("Currency", budget);

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delay_us(0, 20000);

    std::set<int> owned_before;
    std::int32_t balance_before = budget;
    int purchases = 0;
    for (int round = 0; round < k_rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        test::ChildProcess buyer(RAMWAVE_PURCHASE_CHILD, {content.root().string(), path.string()});
        // Even rounds count from the start, so some kills land while the garage opens; odd rounds count
        // from the first reported purchase.
        if (round % 2 == 1) buyer.read_until(Clock::now() + std::chrono::seconds(20), true);
        buyer.read_until(Clock::now() + std::chrono::microseconds(delay_us(random)), false);
        ASSERT_TRUE(buyer.kill_and_reap()) << "the buyer stopped before it was killed";

        runtime::testing::RecordingReporter report;
        auto store = runtime::open_save(path, report.reporter());
        ASSERT_TRUE(report.lines.empty()) << report.lines.front();
        EXPECT_EQ(runtime::testing::query_text(path, "PRAGMA integrity_check"), "ok");
        std::set<int> owned;
        std::int32_t spent = 0;
        for (int car = 0; car < k_cars; ++car) {
            if (store->get_int(owned_key(car)) != 1) continue;
            owned.insert(car);
            spent += price(car);
        }
        const std::int32_t balance = store->get_int("Currency", -1);
        ASSERT_EQ(balance, budget - spent) << "money spent and cars owned differ";
        for (const int car : owned_before) EXPECT_TRUE(owned.count(car)) << "car " << car << " was lost";
        EXPECT_LE(balance, balance_before) << "money came back";
        for (const std::string& line : buyer.lines())
            EXPECT_TRUE(owned.count(std::stoi(line)))
                << "the reported purchase of car " << line << " was lost";
        purchases += static_cast<int>(owned.size() - owned_before.size());

        owned_before = owned;
        balance_before = balance;
        if (owned.size() == static_cast<std::size_t>(k_cars)) {
            store->atomic_group([&] {
                store->erase_all();
                store->set_int("Currency", budget);
            });
            owned_before.clear();
            balance_before = budget;
        }
    }
    EXPECT_GT(purchases, k_rounds) << "too few purchases for the kills to mean anything";
}

}  // namespace
}  // namespace rw::app
