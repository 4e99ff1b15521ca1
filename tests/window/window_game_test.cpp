// The game's window loop on SDL's offscreen driver, fed SDL events as a player's keyboard and game
// controller would send them: keys held, the scene's pause and fire buttons, menu focus.

#include <gtest/gtest.h>

#include <SDL.h>
#include <functional>
#include <string>
#include <vector>

#include "platform/input.h"
#include "runtime/window/window_game.h"
#include "window_fixture.h"

namespace rw::test {
namespace {

/// Counts the operations the test scene's buttons call.
class ControlsProbe final : public Component {
public:
    static std::vector<std::string>& calls() {
        static std::vector<std::string> list;
        return list;
    }
    void PauseGame() {
        calls().emplace_back("PauseGame");
        // As the level does: the pause panel opens.
        if (SceneObject* panel = runtime::World::get().find_path("/Canvas/PausePanel"))
            panel->set_active(true);
    }
    void Fire1() { calls().emplace_back("Fire1"); }
    void Resume() { calls().emplace_back("Resume"); }
    void Home() { calls().emplace_back("Home"); }
    static void reflect(Reflect<ControlsProbe>& r) {
        r.op("PauseGame", &ControlsProbe::PauseGame)
            .op("Fire1", &ControlsProbe::Fire1)
            .op("Resume", &ControlsProbe::Resume)
            .op("Home", &ControlsProbe::Home);
    }
};

void push_key(SDL_Scancode code, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = code;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&e);
}
void tap(SDL_Scancode code) {
    push_key(code, true);
    push_key(code, false);
}

class WindowGame : public WindowTest {
protected:
    void SetUp() override {
        TypeRegistry::instance().component<ControlsProbe>("ControlsProbe");
        ControlsProbe::calls().clear();
        open("Controls");
    }
    /// Runs the window loop; `script[i]` runs after frame i, and the loop ends after the last.
    void play(const std::vector<std::function<void()>>& script) {
        std::size_t frame = 0;
        window::WindowGameOptions options;
        options.after_frame = [&] {
            if (frame < script.size()) script[frame]();
            return ++frame < script.size();
        };
        window::run_window_game(*world, *context, *renderer, *ui, options);
    }
};

TEST_F(WindowGame, KeysDriveEscapePausesAndFPressesTheFireButtonOnlyWhileItIsInteractable) {
    auto& fire = *world->find_path("/Canvas/HUD/Fire")->get_component<Button>();
    bool w_held = false;
    play({[] { push_key(SDL_SCANCODE_W, true); }, [&] { w_held = input::key_held(Key::W); },
          [] { tap(SDL_SCANCODE_F); }, [&] { fire.interactable = false; }, [] { tap(SDL_SCANCODE_F); },
          [] { tap(SDL_SCANCODE_ESCAPE); }, [] {}});
    EXPECT_TRUE(w_held);
    EXPECT_EQ(ControlsProbe::calls(), (std::vector<std::string>{"Fire1", "PauseGame"}));
    EXPECT_FALSE(input::key_held(Key::W)) << "keys are let go when the window closes";
}

TEST_F(WindowGame, WhileAMenuIsOpenTheArrowsMoveTheFocusAndEnterPressesIt) {
    bool down_held = true;
    play({[] { tap(SDL_SCANCODE_ESCAPE); }, [] {},
          // The pause panel is a menu now, the focus on its first button: Down skips the one that is not
          // interactable.
          [] { push_key(SDL_SCANCODE_DOWN, true); },
          [&] {
              down_held = input::key_held(Key::Down);
              tap(SDL_SCANCODE_RETURN);
          },
          [] {}});
    EXPECT_FALSE(down_held) << "in a menu the arrows do not drive";
    EXPECT_EQ(ControlsProbe::calls(), (std::vector<std::string>{"PauseGame", "Home"}));
}

TEST_F(WindowGame, TheDeveloperOverlayOpensOnF1AndLeavesTheGameItsKeys) {
    const auto before = world->frame_count();
    play({[] { tap(SDL_SCANCODE_F1); }, [] {}, [] { tap(SDL_SCANCODE_F); }, [] {},
          [] { tap(SDL_SCANCODE_F1); }, [] {}});
    EXPECT_EQ(world->frame_count() - before, 6) << "the game ran on under the overlay";
    EXPECT_EQ(ControlsProbe::calls(), (std::vector<std::string>{"Fire1"}));
}

TEST_F(WindowGame, AGameControllerPluggedInDrivesFiresAndPauses) {
    // The offscreen window never has the input focus, which SDL otherwise asks of controller input.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                 SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(device, 0) << SDL_GetError();
    SDL_Joystick* joystick = nullptr;
    bool drives = false;
    bool brakes = false;
    play({[] {},
          [&] {
              joystick = SDL_JoystickOpen(device);
              SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
              SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, -32768);
          },
          [] {},
          [&] {
              drives = input::key_held(Key::W) && input::key_held(Key::A) && !input::key_held(Key::D);
              SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
              SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1);
          },
          [&] {
              brakes = input::key_held(Key::Space);
              SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 0);
              SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_START, 1);
          },
          [] {}, [] {}});
    EXPECT_TRUE(drives);
    EXPECT_TRUE(brakes);
    EXPECT_EQ(ControlsProbe::calls(), (std::vector<std::string>{"Fire1", "PauseGame"}));
    SDL_JoystickClose(joystick);
    SDL_JoystickDetachVirtual(device);
}

}  // namespace
}  // namespace rw::test
