// Front-ends for the benchmarks that drive the real screens: keys from a script, handed out
// one per wait for a key (then Esc for ever), either with nothing shown and pauses that take no
// time, or through the real ncurses front-end on an 80 x 25 pseudo-terminal.
#pragma once

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Console.h"
#include "platform/Context.h"
#include "platform/CursesTerminal.h"
#include "platform/Files.h"
#include "platform/Printer.h"
#include "platform/Shell.h"
#include "platform/Terminal.h"

namespace kartolino::bench {

inline constexpr KeyEvent character(char c) {
    return {KeyEvent::Kind::character, static_cast<std::uint8_t>(c)};
}
inline constexpr KeyEvent extended(std::uint8_t scanCode) {
    return {KeyEvent::Kind::extended, scanCode};
}
inline constexpr KeyEvent escape = character(27);

// The keys of a run: typed texts and keys pressed many times, held as runs of one key so that
// a million steps cost no memory.
class KeyScript {
  public:
    KeyScript& type(std::string_view text) {
        for (char c : text) press(character(c));
        return *this;
    }
    KeyScript& press(KeyEvent key, std::int64_t times = 1) {
        if (times > 0) runs_.push_back({key, times});
        return *this;
    }
    // The number of keys of the script.
    std::int64_t size() const {
        std::int64_t keys = 0;
        for (const Run& run : runs_) keys += run.times;
        return keys;
    }
    // The next key; Esc once the script is over.
    KeyEvent next() {
        while (run_ < runs_.size() && taken_ == runs_[run_].times) {
            ++run_;
            taken_ = 0;
        }
        if (run_ == runs_.size()) return escape;
        ++taken_;
        return runs_[run_].key;
    }

  private:
    struct Run {
        KeyEvent key;
        std::int64_t times;
    };
    std::vector<Run> runs_;
    std::size_t run_ = 0;
    std::int64_t taken_ = 0;
};

// Nothing shown, keys from the script, a clock that pauses move on at once. `beforeKey` runs
// at each wait for a key.
class ScriptedTerminal : public Terminal {
  public:
    explicit ScriptedTerminal(KeyScript keys) : keys_(std::move(keys)) {}
    void present(const Screen&) override {}
    std::optional<KeyEvent> nextKey(std::optional<Millis>, int) override {
        if (beforeKey) beforeKey();
        return keys_.next();
    }
    void sleepUntil(Millis deadline) override { now_ = std::max(now_, deadline); }
    Millis now() override { return now_; }
    LocalTime localTime() override { return {2026, 5, 3, 9 * 3600}; }
    void beep() override {}

    std::function<void()> beforeKey;

  private:
    KeyScript keys_;
    Millis now_{0};
};

// A pseudo-terminal of 80 x 25 whose other side is read and dropped, so that the front-end
// never blocks on a full buffer. `in` and `out` are the terminal's side for the front-end.
class Pty {
  public:
    Pty() {
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        int slave = -1;
        if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) {
            std::perror("openpty");
            std::exit(2);
        }
        in = fdopen(slave, "r");
        out = fdopen(dup(slave), "w");
        reader_ = std::thread([this] {
            char buffer[4096];
            while (!stop_) {
                pollfd fd{master_, POLLIN, 0};
                if (poll(&fd, 1, 20) > 0 && read(master_, buffer, sizeof buffer) <= 0) break;
            }
        });
    }
    ~Pty() {
        stop_ = true;
        reader_.join();
        std::fclose(in);
        std::fclose(out);
        close(master_);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    std::FILE* in = nullptr;
    std::FILE* out = nullptr;

  private:
    int master_ = -1;
    std::atomic<bool> stop_{false};
    std::thread reader_;
};

// The real front-end with keys from the script. `beforeKey` runs at each wait for a key (the
// screen has been sent by then), `beforePause` at each pause; pauses take real time only when
// `realPauses` is set. `shown` is the screen last presented.
class ScriptedFrontEnd : public Terminal {
  public:
    ScriptedFrontEnd(CursesTerminal& real, KeyScript keys, bool realPauses)
        : real_(real), keys_(std::move(keys)), realPauses_(realPauses) {}
    void present(const Screen& screen) override {
        real_.present(screen);
        shown = screen;
    }
    std::optional<KeyEvent> nextKey(std::optional<Millis>, int) override {
        if (beforeKey) beforeKey();
        return keys_.next();
    }
    void sleepUntil(Millis deadline) override {
        if (beforePause) beforePause();
        if (realPauses_)
            real_.sleepUntil(deadline);
        else
            now_ = std::max(now_, deadline);
    }
    Millis now() override { return realPauses_ ? real_.now() : now_; }
    LocalTime localTime() override { return real_.localTime(); }
    void beep() override {}

    std::function<void()> beforeKey, beforePause;
    Screen shown;

  private:
    CursesTerminal& real_;
    KeyScript keys_;
    bool realPauses_;
    Millis now_{0};
};

class NoShell : public Shell {
  public:
    void runShellCommand(Console&, std::string_view) override {}
};

// What a screen runs in: the console on `terminal`, the files of `directory`, the printer
// spooling into LPT1.PRN there, and a shell that runs nothing.
struct BenchContext {
    BenchContext(Terminal& terminal, const std::filesystem::path& directory)
        : console(terminal), files(directory) {}
    Console console;
    Files files;
    Printer printer{[this] { return openPrinterPort(nullptr, files); }};
    NoShell shell;
    Context context{console, files, printer, shell};
};

}  // namespace kartolino::bench
