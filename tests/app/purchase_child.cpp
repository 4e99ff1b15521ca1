// Helper for the purchase kill test: opens the save and the garage of the content given on the command
// line, then buys every car it does not own yet, in catalog order, printing each car's index on its own
// line only after the purchase returned. Then waits to be killed.

#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/register_all_types.h"
#include "menu/pl_main_menu_handler.h"
#include "menu/player_cars.h"
#include "runtime/core/world.h"
#include "runtime/store/sqlite_store.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: purchase_child CONTENT SAVE\n");
        return 2;
    }
    try {
        rw::app::register_all_types();
        auto store = rw::runtime::SqliteStore::open(
            argv[2], [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
        rw::runtime::WorldOptions options;
        options.content_root = argv[1];
        options.store = store.get();
        rw::runtime::World world(std::move(options));
        if (!world.load_scene_now("Menu")) return 3;
        PL_MainMenuHandler* garage = PL_MainMenuHandler::Instance();
        PlayerCars* catalog = PlayerCars::Instance();
        if (garage == nullptr || catalog == nullptr) return 3;
        for (std::size_t car = 0; car < catalog->cars.size(); ++car) {
            const std::string owned = garage->createdCars[car]->name() + "Owned";
            if (store->get_int(owned, 0) == 1) continue;
            garage->carIndex = static_cast<std::int32_t>(car);
            garage->BuyCar();
            if (!store->persisting()) return 1;
            const std::string line = std::to_string(car) + "\n";
            if (write(STDOUT_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 1;
        }
        for (;;) pause();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 3;
    }
}
