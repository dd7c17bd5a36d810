#include "platform/ExitRequest.h"

#include <csignal>

#include "platform/Failure.h"

namespace kartolino::exitRequest {

namespace {
volatile std::sig_atomic_t noted = 0;
}

void note(int signal) noexcept {
    noted = signal;
}

bool pending() noexcept {
    return noted != 0;
}

// The request stays noted: the waits that the unwinding meets (a print command's end) see it too.
void throwIfPending() {
    int signal = noted;
    if (signal == 0) return;
    throw ProgramExit{128 + signal, signal == SIGINT ? "*Break*" : ""};
}

}  // namespace kartolino::exitRequest
