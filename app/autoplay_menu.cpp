// Autoplay drivers for the start-up and main-menu scenes. The bot looks at what a player sees (which
// panel is open, the labels, which buttons react) and presses the buttons a player would: it answers the
// consent step, opens the garage, browses every car once buying what it can afford, selects the best car
// it owns, picks the highest playable level and waits on the loading panel for "GamePlay".

#include <memory>
#include <string>

#include "app/autoplay.h"
#include "platform/ui.h"

namespace rw::app {

namespace {

constexpr const char* k_menus = "/Canvas/Menus";
constexpr const char* k_garage = "/Canvas/Menus/Garage";

bool shown(const AutoplayContext& bot, const std::string& path) {
    const SceneObject* object = bot.find(path);
    return object != nullptr && object->active_in_hierarchy();
}

int number_in(const std::string& text) {
    std::size_t i = text.find_first_of("-0123456789");
    if (i == std::string::npos) return 0;
    try {
        return std::stoi(text.substr(i));
    } catch (...) {
        return 0;
    }
}

std::string one_line(std::string text) {
    for (char& c : text)
        if (c == '\n') c = ' ';
    return text;
}

void drive_startup(AutoplayContext& bot) {
    if (bot.step() != 0 || bot.scene_time() < bot.first_press()) return;
    if (!shown(bot, "/Canvas/ConsentPanel")) return;  // already answered: the kit moves on by itself
    bot.say("consent: \"" + one_line(bot.text("/Canvas/ConsentPanel/Message")) + "\"");
    if (bot.click("/Canvas/ConsentPanel/Accept")) bot.step() = 1;
}

/// What the bot remembers in one visit of the main menu.
struct MenuVisit {
    double next_action = 0.0;
    int browsed = 0;  // Next presses in the first round through the garage
    int best_owned = -1;
    bool announced = false;
    bool level_chosen = false;
};

// The catalog index of the car on show: the garage's one visible specification panel.
int shown_car(const AutoplayContext& bot, std::string& name, int& car_count) {
    const SceneObject* panels = bot.find(std::string(k_garage) + "/SpecPanels");
    car_count = panels != nullptr ? static_cast<int>(panels->children().size()) : 0;
    for (int i = 0; i < car_count; ++i) {
        const SceneObject* panel = panels->children()[static_cast<std::size_t>(i)];
        if (!panel->active_self()) continue;
        name = panel->name();  // "<Car>Stats"
        if (name.ends_with("Stats")) name.resize(name.size() - 5);
        return i;
    }
    return -1;
}

void drive_garage(AutoplayContext& bot, MenuVisit& visit) {
    const std::string garage = k_garage;
    std::string name;
    int cars = 0;
    const int index = shown_car(bot, name, cars);
    const int balance = number_in(bot.text("/Canvas/TopBar/Currency"));
    const bool owned = shown(bot, garage + "/OwnedCar");
    if (cars == 0) {
        bot.finish("the garage shows no cars", false);
        return;
    }
    if (shown(bot, garage + "/Buy")) {
        const int price = number_in(bot.text(garage + "/Buy"));
        if (price <= balance) {
            bot.say("garage: " + name + " costs " + std::to_string(price) + ", balance " +
                    std::to_string(balance) + ": buying it");
            bot.click(garage + "/Buy");
            return;
        }
        if (visit.browsed < cars)
            bot.say("garage: " + name + " costs " + std::to_string(price) + ", balance " +
                    std::to_string(balance) + ": not yet");
    } else if (owned && visit.browsed < cars) {
        bot.say("garage: " + name + " is owned");
    }
    if (owned && index > visit.best_owned) visit.best_owned = index;

    if (visit.browsed < cars) {
        ++visit.browsed;
        bot.click(garage + "/Next");
        return;
    }
    if (visit.best_owned < 0) {
        bot.finish("the garage has no car the player owns", false);
        return;
    }
    if (index != visit.best_owned) {
        bot.click(garage + "/Next");
        return;
    }
    bot.say("garage: choosing " + name);
    bot.click(garage + "/OwnedCar/Select");
}

void drive_level_selection(AutoplayContext& bot, MenuVisit& visit) {
    const std::string screen = std::string(k_menus) + "/LevelSelection";
    const SceneObject* panel = bot.find(screen);
    std::string best;
    int playable = 0;
    for (const SceneObject* child : panel->children()) {
        const auto* button = child->get_component<Button>();
        if (button == nullptr || !child->name().starts_with("Level")) continue;
        if (button->interactable) {
            best = child->name();
            ++playable;
        }
    }
    if (best.empty()) {
        bot.finish("no level is playable", false);
        return;
    }
    bot.say("level selection: " + std::to_string(playable) + " of 10 levels playable; choosing " + best);
    if (bot.click(screen + "/" + best)) visit.level_chosen = true;
}

void drive_menu(AutoplayContext& bot, const std::shared_ptr<MenuVisit>& state) {
    if (bot.step() == 0) {
        *state = MenuVisit{};
        state->next_action = bot.first_press();
        bot.step() = 1;
    }
    MenuVisit& visit = *state;
    if (bot.scene_time() < visit.next_action) return;
    visit.next_action = bot.scene_time() + bot.think_time();

    if (!visit.announced) {
        visit.announced = true;
        bot.say("main menu: balance " + bot.text("/Canvas/TopBar/Currency"));
    }
    const std::string menus = k_menus;
    if (shown(bot, "/Canvas/Loading")) {
        if (visit.level_chosen) {
            visit.level_chosen = false;
            bot.say("loading panel shown; \"GamePlay\" loads after the 10 s wait");
        }
        return;
    }
    if (shown(bot, menus + "/LevelSelection")) {
        drive_level_selection(bot, visit);
    } else if (shown(bot, k_garage)) {
        drive_garage(bot, visit);
    } else if (shown(bot, menus + "/MainPanel")) {
        bot.click(menus + "/MainPanel/Play");
    } else if (bot.scene_time() > 30.0) {
        bot.finish("the main menu shows no panel the bot knows", false);
    }
}

}  // namespace

void register_menu_drivers() {
    scene_drivers()["Startup"] = drive_startup;
    auto visit = std::make_shared<MenuVisit>();
    SceneDriver menu = [visit](AutoplayContext& bot) { drive_menu(bot, visit); };
    scene_drivers()["MainMenu"] = menu;
    scene_drivers()["MainMenu_PL"] = menu;
}

}  // namespace rw::app
