// The canvas widgets drawn and clicked with the mouse where they were drawn.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui.h"
#include "runtime/window/font.h"
#include "runtime/window/gl.h"
#include "window_fixture.h"

namespace rw::test {
namespace {

class UiClicks : public WindowTest {
protected:
    void SetUp() override {
        open("MenuPanel", 640, 360);
        frames(1);
    }
    /// The centre of the widget on the object at `path`, as last drawn.
    Vec2 centre(const char* path) {
        SceneObject* o = world->find_path(path);
        EXPECT_NE(o, nullptr) << path;
        const Rect* r = o != nullptr ? ui->rect_of(*o) : nullptr;
        EXPECT_NE(r, nullptr) << path << " was not drawn";
        return r != nullptr ? Vec2(r->x + r->width * 0.5f, r->y + r->height * 0.5f) : Vec2(-1.0f);
    }
    void click(Vec2 at) {
        ui->pointer_move(at.x, at.y);
        ui->pointer_down(at.x, at.y);
        ui->pointer_up(at.x, at.y);
    }
};

TEST_F(UiClicks, AButtonRunsItsListenersOnlyWhenPressedAndReleasedOverItAndInteractable) {
    int play = 0;
    int garage = 0;
    world->find_path("/Canvas/Menu/Play")->get_component<Button>()->add_listener([&] { ++play; });
    world->find_path("/Canvas/Menu/Garage")->get_component<Button>()->add_listener([&] { ++garage; });
    const Vec2 p = centre("/Canvas/Menu/Play");
    click(p);
    EXPECT_EQ(play, 1);
    // Pressed on the button, released beside the panel: no click.
    ui->pointer_down(p.x, p.y);
    ui->pointer_up(5.0f, 5.0f);
    EXPECT_EQ(play, 1);
    click(centre("/Canvas/Menu/Garage"));
    EXPECT_EQ(garage, 0) << "a button that is not interactable stays silent";
    click({2.0f, 2.0f});
    EXPECT_EQ(play + garage, 1);
}

TEST_F(UiClicks, ATogglePressesAndASliderFollowsThePointer) {
    auto* toggle = world->find_path("/Canvas/Menu/Recommended")->get_component<Toggle>();
    ASSERT_TRUE(toggle->is_on());
    click(centre("/Canvas/Menu/Recommended"));
    EXPECT_FALSE(toggle->is_on());

    auto* slider = world->find_path("/Canvas/Menu/Music")->get_component<Slider>();
    const Rect* drawn = ui->rect_of(slider->object());
    ASSERT_NE(drawn, nullptr);
    const Rect track = *drawn;
    const float y = track.y + track.height * 0.5f;
    ui->pointer_down(track.x + track.width * 0.5f, y);
    EXPECT_NEAR(slider->value(), 0.5f, 0.01f);
    ui->pointer_move(track.x + track.width * 0.25f, y);
    EXPECT_NEAR(slider->value(), 0.25f, 0.01f);
    ui->pointer_move(track.x - 100.0f, y);
    EXPECT_EQ(slider->value(), 0.0f) << "held to its range";
    ui->pointer_up(track.x, y);
    ui->pointer_move(track.x + track.width, y);
    EXPECT_EQ(slider->value(), 0.0f) << "released, it stays";
}

// On a system without the UI font the text is drawn in the built-in bitmap font rather than not at all:
// it lays out printable ASCII with a width that grows with the text and the size, and its atlas has ink.
using UiFont = WindowTest;
TEST_F(UiFont, TheBuiltInFontLaysOutReadableText) {
    open("MenuPanel");
    const std::unique_ptr<window::Font> font = window::Font::built_in();
    const float small = font->width("PLAY", 15.0f);
    EXPECT_GT(small, 15.0f);
    EXPECT_GT(font->width("PLAY AGAIN", 15.0f), small);
    EXPECT_NEAR(font->width("PLAY", 30.0f), 2.0f * small, 0.2f * small);
    int glyphs = 0;
    font->layout("A b?", 22.0f, 0.0f, 0.0f, [&glyphs](const window::GlyphQuad& q) {
        EXPECT_GT(q.x1, q.x0);
        EXPECT_GT(q.y1, q.y0);
        ++glyphs;
    });
    EXPECT_EQ(glyphs, 4);
    const GLuint texture = font->texture(22.0f);
    ASSERT_NE(texture, 0u);
    GLint width = 0;
    GLint height = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, pixels.data());
    EXPECT_GT(std::count(pixels.begin(), pixels.end(), 255), 500);
}

/// Strips from different groups and canvases share one stack from the bottom of the screen: a level's
/// message must not be drawn over the HUD's controls, nor a banner over either.
using UiStrips = WindowTest;
TEST_F(UiStrips, StackUpwardsAcrossGroupsAndCanvasesWithoutOverlapping) {
    open("Strips", 640, 360);
    frames(1);
    std::vector<Rect> drawn;
    for (const char* path : {"/Canvas/HUD/Controls/Brake", "/Canvas/Tutorial/Ok", "/Banner/Strip/Close"}) {
        const Rect* r = ui->rect_of(*world->find_path(path));
        ASSERT_NE(r, nullptr) << path << " was not drawn";
        EXPECT_LE(r->y + r->height, 360.0f) << path << " is on screen";
        drawn.push_back(*r);
    }
    for (std::size_t i = 0; i < drawn.size(); ++i)
        for (std::size_t j = i + 1; j < drawn.size(); ++j)
            EXPECT_TRUE(drawn[i].y + drawn[i].height <= drawn[j].y ||
                        drawn[j].y + drawn[j].height <= drawn[i].y)
                << "strips " << i << " and " << j << " overlap";
    EXPECT_GT(drawn[0].y, drawn[1].y) << "in tree order, the first at the bottom";
}

/// A level's fail panel over its HUD, the HUD's minimap and key strip hidden: the HUD stays a bar along
/// the top (a hidden part must not turn it into a menu that takes the gamepad from the car), and the fail
/// panel with its time-up notice is one menu the gamepad works, the notice's button included.
using UiMenus = WindowTest;
TEST_F(UiMenus, AFailPanelWithItsNoticeIsOneMenuOverAHudThatStaysABar) {
    open("FailedLevel", 640, 360);
    frames(1);
    auto drawn = [&](const char* path) {
        const Rect* r = ui->rect_of(*world->find_path(path));
        EXPECT_NE(r, nullptr) << path << " was not drawn";
        return r != nullptr ? *r : Rect{-1, -1, 0, 0};
    };
    const Rect pause = drawn("/Canvas/HUD/Pause");
    EXPECT_LT(pause.y + pause.height, 60.0f) << "in the HUD's bar along the top";
    const Rect retry = drawn("/Canvas/FailPanel/Retry");
    const Rect home = drawn("/Canvas/FailPanel/Home");
    const Rect extra = drawn("/Canvas/FailPanel/TimeUp/ExtraTime");
    EXPECT_EQ(retry.x, home.x);
    EXPECT_EQ(retry.x, extra.x);
    EXPECT_LT(retry.y, home.y);
    EXPECT_LT(home.y, extra.y);
    ASSERT_TRUE(ui->menu_open());
    EXPECT_EQ(ui->focused(), world->find_path("/Canvas/FailPanel/Retry")->get_component<Button>());
    ui->move_focus(2);
    EXPECT_EQ(ui->focused(), world->find_path("/Canvas/FailPanel/TimeUp/ExtraTime")->get_component<Button>());

    world->find_path("/Canvas/FailPanel")->set_active(false);
    frames(1);
    EXPECT_FALSE(ui->menu_open()) << "in play the gamepad drives the car";
    EXPECT_EQ(drawn("/Canvas/HUD/Pause").y, pause.y);
}

/// A menu screen's bar (the garage's arrows, BUY and BACK) takes the focus after its menu's column, and
/// with the menu hidden (a car not owned) on its own: a gamepad can browse, buy and leave the garage.
TEST_F(UiMenus, AMenuScreensBarTakesTheFocusAfterItsColumn) {
    open("GarageScreen", 640, 360);
    auto order = [&] {
        frames(1);
        std::vector<std::string> names;
        Component* first = ui->focused();
        for (int step = 0; first != nullptr && step < 20; ++step) {
            names.push_back(ui->focused()->object().name());
            ui->move_focus(1);
            if (ui->focused() == first) break;
        }
        return names;
    };
    world->find_path("/Canvas/Garage/OwnedCar")->set_active(true);
    EXPECT_EQ(order(), (std::vector<std::string>{"Select", "FreeDrive", "Previous", "Next", "Buy", "Back"}));
    world->find_path("/Canvas/Garage/OwnedCar")->set_active(false);
    EXPECT_EQ(order(), (std::vector<std::string>{"Previous", "Next", "Buy", "Back"}));
}

/// A menu column taller than the window (ten levels and BACK on a 640 x 360 window) is squeezed onto it:
/// every row on screen, none over another.
TEST_F(UiMenus, AColumnTallerThanTheWindowFitsOnIt) {
    open("LongMenu", 640, 360);
    frames(1);
    float below = 0.0f;
    for (SceneObject* row : world->find_path("/Canvas/LevelSelection")->children()) {
        if (row->get_component<Button>() == nullptr) continue;
        const Rect* r = ui->rect_of(*row);
        ASSERT_NE(r, nullptr) << row->name();
        EXPECT_GE(r->y, below) << row->name() << " under the row above it";
        EXPECT_LE(r->y + r->height, 360.0f) << row->name() << " on screen";
        below = r->y + r->height;
    }
}

/// The shipped menu screens in every state of their controls, at three window sizes: no control moves
/// when another one comes or goes (money or not, a car owned or not, customising, levels locked or not,
/// tilt buttons and ADD PIECE in the ramp editor), none lies over another, all are on screen.
class MenuLayout : public WindowTest {
protected:
    /// Where each drawn control is, by its path.
    using Places = std::map<std::string, Rect>;

    Places places() {
        frames(2);
        Places drawn;
        for (const window::UiPainter::Placed& p : ui->placed())
            if (Component* c = p.widget.get()) drawn[path_of(c->object())] = p.rect;
        return drawn;
    }
    static std::string path_of(const SceneObject& o) {
        return o.parent() != nullptr ? path_of(*o.parent()) + "/" + o.name() : "/" + o.name();
    }
    void show(const char* path, bool on) {
        SceneObject* o = world->find_path(path);
        ASSERT_NE(o, nullptr) << path;
        o->set_active(on);
    }
    /// Opens one panel of the main menu's list as its button would.
    void open_panel(const char* path) {
        for (SceneObject* panel : world->find_path("/Canvas/Menus")->children()) panel->set_active(false);
        show(path, true);
    }

    /// Every state's controls are on screen and apart; a control drawn in two states is drawn in the
    /// same place in both.
    void check(const std::string& screen, const std::vector<std::pair<std::string, Places>>& states, int w,
               int h) {
        const std::string at = screen + " at " + std::to_string(w) + "x" + std::to_string(h);
        for (const auto& [state, drawn] : states) {
            EXPECT_GE(drawn.size(), 2U) << at << ", " << state << ": its controls were not drawn";
            for (auto a = drawn.begin(); a != drawn.end(); ++a) {
                const Rect& r = a->second;
                EXPECT_TRUE(r.x >= 0.0f && r.y >= 0.0f && r.x + r.width <= static_cast<float>(w) + 0.5f &&
                            r.y + r.height <= static_cast<float>(h) + 0.5f)
                    << at << ", " << state << ": " << a->first << " is off the screen";
                for (auto b = std::next(a); b != drawn.end(); ++b) {
                    const Rect& q = b->second;
                    const bool apart = r.x + r.width <= q.x || q.x + q.width <= r.x ||
                                       r.y + r.height <= q.y || q.y + q.height <= r.y;
                    EXPECT_TRUE(apart) << at << ", " << state << ": " << a->first << " overlaps " << b->first;
                }
            }
        }
        for (std::size_t i = 0; i < states.size(); ++i)
            for (std::size_t j = i + 1; j < states.size(); ++j)
                for (const auto& [path, r] : states[i].second) {
                    const auto other = states[j].second.find(path);
                    if (other == states[j].second.end()) continue;
                    EXPECT_EQ(r, other->second) << at << ": " << path << " moves between \""
                                                << states[i].first << "\" and \"" << states[j].first << "\"";
                }
    }
};

TEST_F(MenuLayout, NoControlMovesOrOverlapsInAnyStateOfAnyScreen) {
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{960, 540}, {1280, 720}, {1920, 1080}}) {
        open("MainMenu_PL", w, h, RAMWAVE_CONTENT_DIR);
        std::vector<std::pair<std::string, Places>> main;
        for (const bool cars : {true, false})
            for (const bool levels : {true, false}) {
                show("/Canvas/Menus/MainPanel/UnlockAllCars", cars);
                show("/Canvas/Menus/MainPanel/UnlockAllLevels", levels);
                main.emplace_back(std::string(cars ? "cars locked" : "all cars owned") +
                                      (levels ? ", levels locked" : ", all levels open"),
                                  places());
            }
        check("main menu", main, w, h);

        // The garage: a car owned (SELECT, FREE DRIVE) or for sale (BUY), with money or without, and
        // CUSTOMIZE open or closed.
        std::vector<std::pair<std::string, Places>> garage;
        open_panel("/Canvas/Menus/Garage");
        for (const int coins : {0, 100000}) {
            store.set_int("Currency", coins);
            for (const bool owned : {true, false})
                for (const bool customizing : {false, true}) {
                    show("/Canvas/Menus/Garage/Buy", !owned);
                    show("/Canvas/Menus/Garage/OwnedCar", owned);
                    show("/Canvas/Menus/Garage/Customize", !customizing);
                    for (const char* part : {"Wheel", "Steering", "Color", "Configuration"})
                        show((std::string("/Canvas/Menus/Garage/") + part).c_str(), customizing);
                    garage.emplace_back(std::string(owned ? "owned" : "for sale") +
                                            (coins > 0 ? ", rich" : ", broke") +
                                            (customizing ? ", customizing" : ""),
                                        places());
                }
        }
        check("garage", garage, w, h);

        std::vector<std::pair<std::string, Places>> levels;
        for (const int unlocked : {0, 4, 9}) {
            store.set_int("UnlockedLevels", unlocked);
            open_panel("/Canvas/Menus/LevelSelection");  // refreshes its locks as it opens
            levels.emplace_back("unlocked " + std::to_string(unlocked), places());
        }
        check("level select", levels, w, h);

        for (const char* panel :
             {"/Canvas/Menus/FreeDrive", "/Canvas/Menus/Settings", "/Canvas/Menus/ExitDialog"}) {
            open_panel(panel);
            check(panel, {{"open", places()}}, w, h);
        }

        TearDown();
        open("RampEditor", w, h, RAMWAVE_CONTENT_DIR);
        std::vector<std::pair<std::string, Places>> editor;
        for (const bool up : {true, false})
            for (const bool down : {false, true})
                for (const bool attach : {true, false}) {
                    show("/Canvas/Editor/Plus", up);
                    show("/Canvas/Editor/Minus", down);
                    show("/Canvas/Editor/Attach", attach);
                    editor.emplace_back(std::string(up ? "tilt up" : "") + (down ? ", tilt down" : "") +
                                            (attach ? ", pieces left" : ", ramp full"),
                                        places());
                }
        check("ramp editor", editor, w, h);
        TearDown();
    }
}

/// The HUD of a fight as the painter places it: every part of it drawn, each in its own place, and none
/// of them under the pause menu once that is open.
using UiHud = WindowTest;
TEST_F(UiHud, PlacesEveryPartApartAndKeepsOffAnOpenMenu) {
    open("Fight", 960, 540);
    auto overlapping = [&](const std::vector<window::hud::Placed>& placed, const Rect& r) {
        int n = 0;
        for (const window::hud::Placed& p : placed) n += window::hud::overlaps(p.rect, r) ? 1 : 0;
        return n;
    };
    frames(1);
    const std::vector<window::hud::Placed> shown = ui->hud_placed();
    int bars = 0;
    for (const window::hud::Placed& p : shown) {
        bars += p.part == window::hud::Part::EnemyBar ? 1 : 0;
        EXPECT_EQ(overlapping(shown, p.rect), 1) << "a part overlaps another";
    }
    EXPECT_EQ(bars, 2) << "both enemies are near";
    EXPECT_GE(shown.size(), 9u) << "health, two timers, fire, its hint, minimap, two feed lines, two bars";

    world->find_path("/Canvas/PausePanel")->set_active(true);
    frames(1);
    for (const char* path : {"/Canvas/PausePanel/Resume", "/Canvas/PausePanel/Home"}) {
        const Rect* r = ui->rect_of(*world->find_path(path));
        ASSERT_NE(r, nullptr) << path;
        EXPECT_EQ(overlapping(ui->hud_placed(), *r), 0) << "a HUD part is under " << path;
    }
}

}  // namespace
}  // namespace rw::test
