// The signals that reach the terminal front-end, and its suspension. The handlers do no more
// than note what came and write one byte to a wake pipe, which ends the front-end's poll(); the
// front-end acts at its next wait: a resize or a continuation repaints, Ctrl+Z from outside
// (SIGTSTP) suspends, a termination signal ends the program (see ExitRequest.h).
#pragma once

#include <array>
#include <csignal>
#include <functional>

namespace kartolino {

class TerminalSignals {
  public:
    // Installs the handlers for SIGWINCH, SIGCONT, SIGTSTP, SIGTERM, SIGHUP, SIGINT and SIGQUIT
    // and opens the wake pipe; a pipe that cannot be made is a std::runtime_error. One at a
    // time: the handlers reach the one that was made last.
    TerminalSignals();
    ~TerminalSignals();  // puts back the handlers that were there
    TerminalSignals(const TerminalSignals&) = delete;
    TerminalSignals& operator=(const TerminalSignals&) = delete;

    int wakeFd() const noexcept { return wakePipe_[0]; }  // readable once a signal came
    void drainWakePipe() noexcept;
    bool takeRepaint() noexcept;  // resized or continued since the last call
    bool takeSuspend() noexcept;  // SIGTSTP came since the last call

    // Stops the whole process group for Ctrl+Z, as it does in a cooked terminal: a script that
    // started the program stops with it, and its shell sees the job stopped. A SIGTSTP that
    // came from outside stops the program alone, as its sender asked: the shell keeps it as its
    // job in the foreground, so the SIGCONT that follows finds it at the terminal again; and
    // the stop is left out when that SIGCONT came already. Returns when the program is
    // continued; the SIGCONT of that is no repaint left for later (the caller repaints at once).
    void stopUntilContinued(bool askedBySignal) noexcept;

    // Waits until `fd` shows one of `events` (poll's), or a signal cuts the wait short. While a
    // front-end is there it watches its terminal meanwhile (see setOutsideWait): a print command
    // that takes its bytes slowly or does not end holds the program no longer than the user
    // wants. Without one, the wait is on `fd` alone.
    static void awaitOutside(int fd, short events);
    using OutsideWait = std::function<void(int fd, short events)>;
    static void setOutsideWait(OutsideWait wait);  // an empty one: back to `fd` alone

    static constexpr std::array<int, 7> handled = {SIGWINCH, SIGCONT, SIGTSTP, SIGTERM,
                                                   SIGHUP,   SIGINT,  SIGQUIT};

  private:
    std::array<int, 2> wakePipe_{-1, -1};
    std::array<struct sigaction, handled.size()> oldActions_{};
};

}  // namespace kartolino
