// The real front-end: a terminal described by terminfo that shows the 80 x 25 screen at its top
// left and turns the terminal's keys into DOS keys (KeyInput). ncursesw sets the terminal's
// modes and gives them back; the frames are written by the front-end's own FrameWriter, one
// write each. The terminal is restored however the program ends: its signals
// (TerminalSignals), an exception, or an uncaught one.
#pragma once

#include <cstdio>
#include <memory>

#include "platform/Terminal.h"

namespace kartolino {

class CursesTerminal : public Terminal {
  public:
    // Takes over the terminal of standard input and output. A terminal type that terminfo does
    // not know or that cannot place the cursor, and a locale whose characters are not UTF-8,
    // are refused with a std::runtime_error that says so in German.
    CursesTerminal();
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

}  // namespace kartolino
