// The real front-end: an ncursesw terminal that shows the 80 x 25 screen at its top left and
// turns the terminal's keys into DOS keys. The terminal is restored however the program ends.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "platform/Terminal.h"

namespace kartolino {

class CursesTerminal : public Terminal {
  public:
    CursesTerminal();  // takes over the terminal of standard input and output
    // Takes over the terminal behind `in` and `out` (a pseudo-terminal, for measurements).
    CursesTerminal(std::FILE* in, std::FILE* out);
    ~CursesTerminal() override;  // gives it back as it was
    CursesTerminal(const CursesTerminal&) = delete;
    CursesTerminal& operator=(const CursesTerminal&) = delete;

    void present(const Screen& screen) override;
    std::optional<KeyEvent> nextKey(std::optional<Millis> deadline, int alsoWakeOn = -1) override;
    void sleepUntil(Millis deadline) override;
    Millis now() override;
    LocalTime localTime() override;
    void beep() override;

    class Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

// The curses colour of a DOS colour 0 to 15. DOS counts blue, green, red from bit 0, curses
// red, green, blue: bits 0 and 2 change places, the brightness bit 3 stays.
constexpr int cursesColour(int dosColour) noexcept {
    return ((dosColour & 1) << 2) | (dosColour & 2) | ((dosColour & 4) >> 2) | (dosColour & 8);
}

// How a DOS attribute byte is shown: curses colours and attributes. A terminal with 16 colours
// shows a bright foreground as colours 8 to 15; one with 8 shows it bold on the base colour.
struct CursesStyle {
    int foreground = 7;
    int background = 0;
    bool bold = false;
    bool blink = false;
    bool operator==(const CursesStyle&) const = default;
};
CursesStyle cursesStyle(std::uint8_t attribute, bool sixteenColours) noexcept;

}  // namespace kartolino
