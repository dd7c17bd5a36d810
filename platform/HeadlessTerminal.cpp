#include "platform/HeadlessTerminal.h"

#include <poll.h>

#include <cmath>

#include "platform/Cp437.h"
#include "platform/KeyDecoder.h"

namespace kartolino {

HeadlessTerminal& HeadlessTerminal::type(std::string_view utf8) {
    for (std::size_t pos = 0; pos < utf8.size();) {
        const char32_t c = cp437::decodeUtf8(utf8, pos);
        keys_.push_back(c < 0x80 ? KeyEvent{KeyEvent::Kind::character, static_cast<std::uint8_t>(c)}
                                 : typedCharacter(c));
    }
    return *this;
}

HeadlessTerminal& HeadlessTerminal::press(std::uint8_t scanCode) {
    return key({KeyEvent::Kind::extended, scanCode});
}

HeadlessTerminal& HeadlessTerminal::pressBreak() {
    return key({KeyEvent::Kind::breakKey, 0});
}

HeadlessTerminal& HeadlessTerminal::key(KeyEvent event) {
    keys_.push_back(event);
    return *this;
}

void HeadlessTerminal::setDate(int year, int month, int day) noexcept {
    date_.year = year;
    date_.month = month;
    date_.day = day;
}

std::optional<KeyEvent> HeadlessTerminal::nextKey(std::optional<Millis> deadline, int alsoWakeOn) {
    if (alsoWakeOn >= 0) {
        // A command runs: wait for its output for real and keep the script for later.
        pollfd fd{alsoWakeOn, POLLIN, 0};
        poll(&fd, 1, 10'000);
        return std::nullopt;
    }
    if (!keys_.empty()) {
        KeyEvent event = keys_.front();
        keys_.pop_front();
        return event;
    }
    if (!deadline) throw ScriptEnded{};
    if (*deadline > now_) now_ = *deadline;
    return std::nullopt;
}

void HeadlessTerminal::sleepUntil(Millis deadline) {
    pauses.push_back({deadline - now_, shown_ ? *shown_ : Screen{}});
    if (deadline > now_) now_ = deadline;
}

LocalTime HeadlessTerminal::localTime() {
    LocalTime t = date_;
    t.secondsSinceMidnight =
        std::fmod(startOfDay_ + static_cast<double>(now_.count()) / 1000.0, 86400.0);
    return t;
}

}  // namespace kartolino
