// A front-end for tests: keys come from a script, the clock is virtual and moves only when the
// program pauses, the date can be set, and beeps are counted. The screen is read from the
// Console itself (Console::screen()).
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Terminal.h"

namespace kartolino {

// Thrown when the program waits for a key that the script does not have: the test can then
// look at the screen as it stands at that moment.
struct ScriptEnded {};

// A pause of the program, with the screen as it stood when the pause began: a notice that is
// gone again when the program next waits for a key can be read here.
struct Pause {
    Terminal::Millis length;
    Screen screen;

    std::string text(int row, int from, int to) const { return screen.text(row, from, to); }
};

class HeadlessTerminal : public Terminal {
  public:
    HeadlessTerminal() = default;

    // Each UTF-8 character is one key: "\r" is Enter, "\x1b" Esc, "\b" Backspace, "\t" Tab.
    // The others arrive as the terminal's front-end gives them: "§" as the glyph 0x15, a
    // character that code page 437 lacks as an unmappable key.
    HeadlessTerminal& type(std::string_view utf8);
    HeadlessTerminal& press(std::uint8_t scanCode);  // an extended key
    HeadlessTerminal& pressBreak();
    HeadlessTerminal& key(KeyEvent event);

    void setDate(int year, int month, int day) noexcept;
    void setTimeOfDay(double seconds) noexcept { startOfDay_ = seconds; }

    int beeps() const noexcept { return beeps_; }
    std::size_t pendingKeys() const noexcept { return keys_.size(); }
    // Virtual time that has passed since the start.
    Millis elapsed() const noexcept { return now_; }

    std::vector<Pause> pauses;  // every pause so far, in order

    void present(const Screen& screen) override { shown_ = &screen; }
    std::optional<KeyEvent> nextKey(std::optional<Millis> deadline, int alsoWakeOn = -1) override;
    void sleepUntil(Millis deadline) override;
    Millis now() override { return now_; }
    LocalTime localTime() override;
    void beep() override { ++beeps_; }

  private:
    std::deque<KeyEvent> keys_;
    Millis now_{0};
    LocalTime date_{2026, 12, 23, 0};
    double startOfDay_ = 9 * 3600;
    int beeps_ = 0;
    const Screen* shown_ = nullptr;
};

}  // namespace kartolino
