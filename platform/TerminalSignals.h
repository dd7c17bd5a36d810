// The signals that reach the terminal front-end, and its suspension. The handlers do no more
// than note what came and write one byte to a wake pipe, which ends the front-end's poll(); the
// front-end acts at its next wait: a resize or a continuation repaints, Ctrl+Z from outside
// (SIGTSTP) suspends, a termination signal ends the program (see ExitRequest.h).
#pragma once

#include <array>
#include <csignal>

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

    // Stops the whole process group, as a Ctrl+Z in a cooked terminal does: a script that
    // started the program stops with it, and its shell sees the job stopped. Returns when the
    // shell continues the program; the SIGCONT of that is no repaint left for later (the
    // caller repaints at once).
    void stopUntilContinued() noexcept;

    static constexpr std::array<int, 7> handled = {SIGWINCH, SIGCONT, SIGTSTP, SIGTERM,
                                                   SIGHUP,   SIGINT,  SIGQUIT};

  private:
    std::array<int, 2> wakePipe_{-1, -1};
    std::array<struct sigaction, handled.size()> oldActions_{};
};

}  // namespace kartolino
