// What the console needs from a front-end: key events, a place to show the screen, the bell and
// the clock. The ncurses front-end talks to a real terminal; the headless one serves tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/Screen.h"

namespace kartolino {

// Scan codes of the extended keys, as DOS gives them.
namespace scan {
inline constexpr std::uint8_t f1 = 59;  // F1 to F10 are 59 to 68
inline constexpr std::uint8_t f10 = 68;
inline constexpr std::uint8_t home = 71;
inline constexpr std::uint8_t up = 72;
inline constexpr std::uint8_t pageUp = 73;
inline constexpr std::uint8_t left = 75;
inline constexpr std::uint8_t right = 77;
inline constexpr std::uint8_t end = 79;
inline constexpr std::uint8_t down = 80;
inline constexpr std::uint8_t pageDown = 81;
inline constexpr std::uint8_t insert = 82;
inline constexpr std::uint8_t del = 83;
inline constexpr std::uint8_t ctrlLeft = 115;
inline constexpr std::uint8_t ctrlRight = 116;
inline constexpr std::uint8_t ctrlEnd = 117;
// Every other key that the terminal sends as a complete sequence (F11, Shift+Tab, Ctrl+Up,
// Alt+1 ...): one code of its own, which no DOS key has.
inline constexpr std::uint8_t otherKey = 255;
// Alt+letter: the letter's key position, as DOS gives it.
inline constexpr std::uint8_t altQ = 16;  // Alt+Q..P = 16..25, Alt+A..L = 30..38, Alt+Z..M = 44..50
std::uint8_t altLetter(char letter) noexcept;  // 0 when the letter has none
}  // namespace scan

struct KeyEvent {
    enum class Kind {
        character,   // `code` is a code page 437 byte (Enter 13, Esc 27, Backspace 8, Tab 9 ...)
        extended,    // `code` is a scan code
        breakKey,    // Ctrl+C or Ctrl+Break
        unmappable,  // a typed character that code page 437 lacks
        // A typed character whose code page 437 byte lies among the control bytes (§ 0x15,
        // ¶ 0x14, ♪ 0x0D, ⌂ 0x7F): text where a line is typed, never the control key of
        // that byte (Enter, Tab, Ctrl+Z ...).
        glyph,
    };
    Kind kind = Kind::character;
    std::uint8_t code = 0;
    bool operator==(const KeyEvent&) const = default;
};

struct LocalTime {
    int year = 2000, month = 1, day = 1;
    double secondsSinceMidnight = 0;
};

class Terminal {
  public:
    using Millis = std::chrono::milliseconds;
    virtual ~Terminal() = default;

    // Shows the screen (a real front-end sends only what changed since the last call).
    virtual void present(const Screen& screen) = 0;

    // Waits for the next key until `deadline` on the `now()` clock (no deadline: for ever).
    // Returns nothing at the deadline, or as soon as `alsoWakeOn` (a file descriptor, -1 for
    // none) is readable; a shell command's output wakes the wait this way.
    virtual std::optional<KeyEvent> nextKey(std::optional<Millis> deadline,
                                            int alsoWakeOn = -1) = 0;

    // Sleeps until `deadline` without taking keys: keys typed meanwhile stay queued.
    virtual void sleepUntil(Millis deadline) = 0;

    // A monotonic clock.
    virtual Millis now() = 0;
    virtual LocalTime localTime() = 0;
    virtual void beep() = 0;
};

}  // namespace kartolino
