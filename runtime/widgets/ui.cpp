/*
 * Holds the state and input handling of text, images, buttons, sliders and toggles. The user
 * actions `click`, `slide` and `press` call listeners only while the widget is active and
 * interactable, whereas `set_fill_amount` and `set_value` just correct and store a number. The
 * `reflect` functions publish fields by name and route properties through their setters, so a
 * reflected write gets the same correction.
 */
#include "platform/ui.h"

#include <algorithm>
#include <cmath>

#include "platform/audio.h"
#include "runtime/core/world.h"

namespace rw {

void Text::reflect(Reflect<Text>& r) {
    r.field("text", &Text::text).field("color", &Text::color).field("font_size", &Text::font_size);
}

void Image::set_fill_amount(float amount) {
    // NaN is caught first because `std::clamp` would let it through. An amount of 1.4 is stored as
    // 1.
    m_fill_amount = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
}

void Image::reflect(Reflect<Image>& r) {
    r.field("sprite", &Image::sprite).field("color", &Image::color).field("icon", &Image::icon);
    r.property("fill", &Image::fill_amount, &Image::set_fill_amount);
}

bool Button::click() {
    if (!is_active_and_enabled()) return false;
    if (!interactable) {
        audio::play_sound("ui_locked");
        return false;
    }
    // Listeners may destroy the button; work from copies.
    const auto authored = on_click;
    const auto runtime_listeners = m_runtime_listeners;
    // Listeners set in `on_click` run before those added through `add_listener`.
    for (const Listener& listener : authored) listener.invoke();
    for (const auto& listener : runtime_listeners)
        runtime::World::get().guarded(this, "click listener", listener);
    return true;
}

void Button::add_listener(std::function<void()> listener) {
    m_runtime_listeners.push_back(std::move(listener));
}

void Button::reflect(Reflect<Button>& r) {
    r.field("interactable", &Button::interactable).field("on_click", &Button::on_click);
    r.op("click", &Button::click);
}

void Slider::set_value(float value) {
    if (std::isnan(value)) return;
    // Ordering the bounds lets a slider run backwards, since `std::clamp` needs low <= high: with
    // min 10 and max 0, a value of 12 becomes 10.
    m_value = std::clamp(value, std::min(min_value, max_value), std::max(min_value, max_value));
}

void Slider::slide(float value) {
    const float before = m_value;
    set_value(value);
    // The comparison is made after clamping, so dragging past an end the slider already sits at,
    // or passing NaN, notifies nobody.
    if (m_value == before || !interactable || !is_active_and_enabled()) return;
    const auto listeners = on_value_changed;
    for (const Listener& listener : listeners) listener.invoke(Value(m_value));
}

void Slider::reflect(Reflect<Slider>& r) {
    r.field("min_value", &Slider::min_value).field("max_value", &Slider::max_value);
    r.field("interactable", &Slider::interactable).field("on_value_changed", &Slider::on_value_changed);
    r.property("value", &Slider::value, &Slider::set_value);
    r.op("slide", &Slider::slide);
}

void Toggle::press() {
    if (!interactable || !is_active_and_enabled()) return;
    m_is_on = !m_is_on;
    // The copy keeps the loop valid if a listener changes `on_value_changed`.
    const auto listeners = on_value_changed;
    for (const Listener& listener : listeners) listener.invoke(Value(m_is_on));
}

void Toggle::reflect(Reflect<Toggle>& r) {
    r.field("interactable", &Toggle::interactable).field("on_value_changed", &Toggle::on_value_changed);
    r.property("isOn", &Toggle::is_on, &Toggle::set_is_on);
    r.op("press", &Toggle::press);
}

}  // namespace rw
