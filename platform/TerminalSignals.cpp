#include "platform/TerminalSignals.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/ExitRequest.h"

namespace kartolino {

namespace {

// What the signal handlers leave for the next wait.
volatile std::sig_atomic_t pendingRepaint = 0;  // resized, or continued after a stop
volatile std::sig_atomic_t pendingSuspend = 0;
// A SIGCONT that came after the last SIGTSTP: the stop it asked for is over before the program
// made it (giving the terminal back takes a while), and making it now would leave the program
// stopped with nobody to continue it.
volatile std::sig_atomic_t continuedSinceSuspend = 0;
int wakeWriteEnd = -1;
TerminalSignals::OutsideWait outsideWait;

extern "C" void onSignal(int signal) {
    int savedErrno = errno;
    if (signal == SIGWINCH) {
        pendingRepaint = 1;
    } else if (signal == SIGCONT) {
        pendingRepaint = 1;
        pendingSuspend = 0;
        continuedSinceSuspend = 1;
    } else if (signal == SIGTSTP) {
        pendingSuspend = 1;
        continuedSinceSuspend = 0;
    } else {
        exitRequest::note(signal);
    }
    if (wakeWriteEnd >= 0) {
        char byte = 0;
        [[maybe_unused]] auto written = ::write(wakeWriteEnd, &byte, 1);
    }
    errno = savedErrno;
}

}  // namespace

TerminalSignals::TerminalSignals() {
    if (pipe2(wakePipe_.data(), O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    wakeWriteEnd = wakePipe_[1];
    pendingRepaint = 0;
    pendingSuspend = 0;
    struct sigaction action = {};
    action.sa_handler = onSignal;
    // One handler at a time: a SIGCONT must not come between the two notes of a SIGTSTP.
    sigemptyset(&action.sa_mask);
    for (int signal : handled) sigaddset(&action.sa_mask, signal);
    for (std::size_t i = 0; i < handled.size(); ++i)
        sigaction(handled[i], &action, &oldActions_[i]);
}

TerminalSignals::~TerminalSignals() {
    for (std::size_t i = 0; i < handled.size(); ++i)
        sigaction(handled[i], &oldActions_[i], nullptr);
    wakeWriteEnd = -1;
    for (int fd : wakePipe_) ::close(fd);
}

void TerminalSignals::drainWakePipe() noexcept {
    char buffer[64];
    while (::read(wakePipe_[0], buffer, sizeof buffer) > 0) {
    }
}

bool TerminalSignals::takeRepaint() noexcept {
    if (!pendingRepaint) return false;
    pendingRepaint = 0;
    return true;
}

bool TerminalSignals::takeSuspend() noexcept {
    if (!pendingSuspend) return false;
    pendingSuspend = 0;
    return true;
}

void TerminalSignals::stopUntilContinued(bool askedBySignal) noexcept {
    struct sigaction defaultAction = {};
    struct sigaction previous = {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    sigaction(SIGTSTP, &defaultAction, &previous);
    if (!askedBySignal)
        ::kill(0, SIGTSTP);
    else if (!continuedSinceSuspend)
        ::kill(::getpid(), SIGTSTP);  // stops here until the shell resumes the program
    sigaction(SIGTSTP, &previous, nullptr);
    pendingRepaint = 0;
}

void TerminalSignals::setOutsideWait(OutsideWait wait) {
    outsideWait = std::move(wait);
}

void TerminalSignals::awaitOutside(int fd, short events) {
    if (outsideWait) {
        outsideWait(fd, events);
        return;
    }
    pollfd one{fd, events, 0};
    ::poll(&one, 1, -1);  // a signal ends it with EINTR: the caller looks at what came
}

}  // namespace kartolino
