/*
 * Reveals a message on a label one character at a time, using routines that wait between steps.
 * Typer stores the text and delay and starts TypeIn, which shows ever longer prefixes and then
 * starts clearText. TypeOff runs the same prefixes backwards. Lengths count code points, not
 * bytes.
 */
#include "play/typing.h"

namespace {

/// Characters (code points) of a UTF-8 text.
std::size_t character_count(const std::string& text) {
    std::size_t count = 0;
    // Bytes of the form 10xxxxxx continue a character, so only lead bytes count: "é" is two bytes
    // but one character.
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0u) != 0x80u) ++count;
    return count;
}

/// The first `characters` characters of a UTF-8 text, never cutting one in half.
std::string prefix(const std::string& text, std::size_t characters) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0u) == 0x80u) continue;
        // The cut falls on a lead byte. For "aé" and 1, the loop stops at byte 1 and returns "a".
        if (seen == characters) return text.substr(0, i);
        ++seen;
    }
    return text;
}

}  // namespace

void Typing::Typer(std::string msg, float startTime) {
    message = std::move(msg);
    startdelay = startTime;
    start_routine(&Typing::TypeIn);
}

void Typing::show_prefix(std::size_t characters) {
    if (textComp) textComp->text = prefix(message, characters);
}

rw::Routine Typing::TypeIn() {
    co_await rw::wait_seconds(startdelay);
    // The bound is inclusive, so three characters take four steps, 0 to 3.
    for (std::size_t i = 0; i <= character_count(message); ++i) {
        show_prefix(i);
        co_await rw::wait_seconds(typingDelay);
    }
    start_routine(&Typing::clearText);
}

rw::Routine Typing::clearText() {
    co_await rw::wait_seconds(4.0f);
    if (rw::SceneObject* panel = object().parent()) panel->set_active(false);
    if (auto* label = get_component<rw::Text>()) label->text.clear();
    stop_routine(&Typing::clearText);
}

rw::Routine Typing::TypeOff() {
    // Testing before decrementing lets the unsigned index reach 0 without wrapping: three
    // characters give 3, 2, 1, 0.
    for (std::size_t i = character_count(message) + 1; i-- > 0;) {
        show_prefix(i);
        co_await rw::wait_seconds(typingDelay);
    }
}

void Typing::reflect(rw::Reflect<Typing>& r) {
    r.field("message", &Typing::message).field("textComp", &Typing::textComp);
    r.field("startdelay", &Typing::startdelay).field("typingDelay", &Typing::typingDelay);
    r.op("Typer", &Typing::Typer);
    r.op("TypeIn", &Typing::TypeIn).op("clearText", &Typing::clearText).op("TypeOff", &Typing::TypeOff);
}
