// Autoplay drivers for the start-up, main-menu and ramp-editor scenes. The bot looks at what a player
// sees (which panel is open, the labels, which buttons react) and presses the buttons a player would: it
// answers the consent step, opens the garage, browses every car once, buying each it can afford that is
// better than what it owns, selects the best car it owns, picks the first level it has not
// won and waits on the loading panel for "GamePlay". With every level won it builds a ramp in the editor,
// then takes its best car to free drive.

#include <memory>
#include <string>
#include <vector>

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
    std::vector<int>& prices = bot.record().car_prices;
    prices.resize(static_cast<std::size_t>(cars), -1);
    const bool for_sale = shown(bot, garage + "/Buy");
    const int price = for_sale ? number_in(bot.text(garage + "/Buy")) : 0;
    prices[static_cast<std::size_t>(index)] = owned ? 0 : price;
    if (owned && index > visit.best_owned) visit.best_owned = index;

    // The first round: a look at every car and its price; one for sale that the balance allows and that
    // is better (later in the catalog) than every car owned is bought on the spot.
    if (visit.browsed < cars) {
        int best_known = visit.best_owned;
        for (std::size_t i = 0; i < prices.size(); ++i)
            if (prices[i] == 0 && static_cast<int>(i) > best_known) best_known = static_cast<int>(i);
        if (for_sale && price <= balance && index > best_known) {
            bot.say("garage: " + name + " costs " + std::to_string(price) + ", balance " +
                    std::to_string(balance) + ": buying it");
            bot.click(garage + "/Buy");
            return;  // owned from the next look on
        }
        bot.say("garage: " + name +
                (owned      ? " is owned"
                 : for_sale ? " costs " + std::to_string(price) + ", balance " + std::to_string(balance) +
                                  (price <= balance ? ": not better than one owned" : ": not yet")
                            : " is not for sale"));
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
    const RunRecord& record = bot.record();
    if (record.next_level() >= RunRecord::k_levels) {
        bot.say("garage: taking " + name + " to free drive");
        bot.click(garage + "/OwnedCar/FreeDrive");
        return;
    }
    bot.say("garage: choosing " + name);
    bot.click(garage + "/OwnedCar/Select");
}

/// The enemy chooser of free drive: the counter set to the run's choice, then DRIVE.
void drive_free_drive_menu(AutoplayContext& bot) {
    const std::string screen = std::string(k_menus) + "/FreeDrive";
    const int wanted = bot.tune().run.free_drive_enemy_slot;
    const int count = number_in(bot.text(screen + "/Count"));
    if (count < wanted && bot.click(screen + "/More")) return;
    if (count > wanted && bot.click(screen + "/Fewer")) return;
    bot.say("free drive: " + bot.text(screen + "/Count") + " on the enemy counter; driving");
    bot.click(screen + "/Start");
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
    // The first level not won yet, when its button reacts (the buttons are named from 1).
    const std::string next = "Level" + std::to_string(bot.record().next_level() + 1);
    const SceneObject* wanted = bot.find(screen + "/" + next);
    const auto* wanted_button = wanted != nullptr ? wanted->get_component<Button>() : nullptr;
    if (wanted_button != nullptr && wanted_button->interactable) best = next;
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
    const RunRecord& record = bot.record();
    if (shown(bot, menus + "/LevelSelection")) {
        drive_level_selection(bot, visit);
    } else if (shown(bot, k_garage)) {
        drive_garage(bot, visit);
    } else if (shown(bot, menus + "/FreeDrive")) {
        drive_free_drive_menu(bot);
    } else if (shown(bot, menus + "/MainPanel")) {
        // Every level won: a ramp of its own first, then free drive.
        if (record.next_level() >= RunRecord::k_levels && !record.ramp_built)
            bot.click(menus + "/MainPanel/RampEditor");
        else
            bot.click(menus + "/MainPanel/Play");
    } else if (bot.scene_time() > 30.0) {
        bot.finish("the main menu shows no panel the bot knows", false);
    }
}

/// The ramp editor: tilts the first piece, adds the others each with its tilt, and presses DONE; a press
/// each think time. Each added piece takes the newest piece's tilt, so only the change is pressed.
void drive_ramp_editor(AutoplayContext& bot, const std::shared_ptr<std::vector<std::string>>& presses) {
    const std::string editor = "/Canvas/Editor/";
    if (bot.step() == 0) {
        presses->clear();
        int tilt = 0;
        bool first = true;
        for (int wanted : bot.tune().run.ramp_tilts) {
            if (!first) presses->push_back("Attach");
            first = false;
            for (; tilt < wanted; ++tilt) presses->push_back("Plus");
            for (; tilt > wanted; --tilt) presses->push_back("Minus");
        }
        presses->push_back("Done");
        bot.step() = 1;
        bot.say("ramp editor: building a ramp of " + std::to_string(bot.tune().run.ramp_tilts.size()) +
                " pieces");
    }
    const auto next = static_cast<std::size_t>(bot.step() - 1);
    if (next >= presses->size()) {
        if (bot.scene_time() > 30.0) bot.finish("the ramp editor did not hand the ramp over", false);
        return;
    }
    if (bot.scene_time() < bot.first_press() + 0.4 * static_cast<double>(next)) return;
    const std::string& press = (*presses)[next];
    if (!bot.click(editor + press)) {
        bot.finish("the ramp editor's " + press + " button does not react", false);
        return;
    }
    if (press == "Done") bot.record().ramp_built = true;
    ++bot.step();
}

}  // namespace

void register_menu_drivers() {
    scene_drivers()["Startup"] = drive_startup;
    auto visit = std::make_shared<MenuVisit>();
    SceneDriver menu = [visit](AutoplayContext& bot) { drive_menu(bot, visit); };
    scene_drivers()["MainMenu"] = menu;
    scene_drivers()["MainMenu_PL"] = menu;
    auto presses = std::make_shared<std::vector<std::string>>();
    scene_drivers()["RampEditor"] = [presses](AutoplayContext& bot) { drive_ramp_editor(bot, presses); };
}

}  // namespace rw::app
