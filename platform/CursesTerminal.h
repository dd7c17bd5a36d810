// The real front-end: an ncursesw terminal that shows the 80 x 25 screen at its top left and
// turns the terminal's keys into DOS keys. The terminal is restored however the program ends.
#pragma once

#include "platform/Terminal.h"

namespace kartolino {

class CursesTerminal : public Terminal {
public:
    CursesTerminal();  // takes over the terminal of standard input and output
    ~CursesTerminal() override;  // gives it back as it was
    CursesTerminal(const CursesTerminal&) = delete;
    CursesTerminal& operator=(const CursesTerminal&) = delete;

    void present(const Screen& screen) override;
    std::optional<KeyEvent> nextKey(std::optional<Millis> deadline, int alsoWakeOn = -1) override;
    void sleepUntil(Millis deadline) override;
    Millis now() override;
    LocalTime localTime() override;
    void beep() override;
};

}  // namespace kartolino
