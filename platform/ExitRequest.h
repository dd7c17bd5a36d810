// A termination signal (SIGTERM, SIGHUP, SIGQUIT, or SIGINT sent from outside) is noted by the
// signal handler and acted on by whatever wait of the platform is running: a key wait, a pause, a
// printer write, a command's end.
#pragma once

namespace kartolino::exitRequest {

void note(int signal) noexcept;  // safe in a signal handler
bool pending() noexcept;
// Ends the program (ProgramExit, "*Break*" for SIGINT) when a signal was noted.
void throwIfPending();

}  // namespace kartolino::exitRequest
