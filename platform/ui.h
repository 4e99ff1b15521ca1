#pragma once
// UI widgets: text labels, images with a fill amount, buttons, sliders and toggles. The engine keeps
// their state; a window backend draws them.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/render.h"

namespace rw {

/// A text label.
class Text final : public Component {
public:
    std::string text;
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    int font_size = 24;

    static void reflect(Reflect<Text>& r);
};

/// The interface's icons, drawn by the window from vector shapes; in content by name ("coin", ...).
enum class UiIcon : std::int32_t { None, Coin, Health, Rocket, Bomb, Shield, Lock };

/// An image; its fill amount is clamped to 0..1 on every write. With an `icon` the window draws that icon,
/// tinted by `color` (white keeps its own colours), instead of a bar.
class Image final : public Component {
public:
    Ref<Texture> sprite;
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    UiIcon icon = UiIcon::None;

    float fill_amount() const { return m_fill_amount; }
    void set_fill_amount(float amount);

    static void reflect(Reflect<Image>& r);

private:
    float m_fill_amount = 1.0f;
};

/// A button: a click runs its listeners, authored ones first, when the button is interactable, enabled
/// and on an active object.
class Button final : public Component {
public:
    bool interactable = true;
    std::vector<Listener> on_click;

    /// Presses the button as a player would; returns whether the listeners ran.
    bool click();
    /// Adds a listener at run time (not copied when the object is spawned).
    void add_listener(std::function<void()> listener);

    static void reflect(Reflect<Button>& r);

private:
    std::vector<std::function<void()>> m_runtime_listeners;
};

/// A slider between a minimum and a maximum.
class Slider final : public Component {
public:
    float min_value = 0.0f;
    float max_value = 1.0f;
    bool interactable = true;
    std::vector<Listener> on_value_changed;

    float value() const { return m_value; }
    /// Sets the value (clamped to the range) without running listeners, as code does.
    void set_value(float value);
    /// Moves the slider as a player would: sets the value and runs the listeners when it changed.
    void slide(float value);

    static void reflect(Reflect<Slider>& r);

private:
    float m_value = 0.0f;
};

/// An on/off toggle.
class Toggle final : public Component {
public:
    bool interactable = true;
    std::vector<Listener> on_value_changed;

    bool is_on() const { return m_is_on; }
    /// Sets the state without running listeners, as code does.
    void set_is_on(bool on) { m_is_on = on; }
    /// Flips the toggle as a player would and runs the listeners.
    void press();

    static void reflect(Reflect<Toggle>& r);

private:
    bool m_is_on = true;
};

}  // namespace rw
