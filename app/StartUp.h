// Start-up, the re-entry point and the program-wide error trap. A failure (kartolino::Failure)
// unwinds every active function and menu to one loop, which runs the error trap with the
// failure's number and then starts the re-entry point again.
#pragma once

#include <functional>

#include "platform/Context.h"

namespace kartolino {

// What one run of the program keeps across failures.
struct ProgramRun {
    // 1 once the trap has handled a 53 or 57: from then on every failure leads to the main key
    // loop first, before the title screen. Nothing sets it back.
    int reentryFlag = 0;
};

// The program: title screen and main menu, with every failure caught by the error trap. Ends
// only by ProgramExit (the quit confirmation, *Break*, a termination signal); never returns.
void startProgram(Context& context);

// The re-entry point: after a 53 or 57 one main-menu command over the screen as the trap left
// it, then the title screen and the main menu for ever.
[[noreturn]] void mainFlow(Context& context, ProgramRun& run);

// Shows the error window for 53 and 57, waits for a key, and puts the utilities menu's area
// and the area of the dialogs over it back to the main screen's shade.
void errorTrap(Context& context, ProgramRun& run, int errorNumber);

// Runs `flow`; after every failure the error trap, then `flow` again from its start. Returns
// when `flow` returns (mainFlow never does). A failure inside the trap goes to the trap again;
// when the trap keeps failing, that failure leaves this loop.
using ProgramFlow = std::function<void(Context&, ProgramRun&)>;
void runWithErrorTrap(Context& context, ProgramRun& run, const ProgramFlow& flow);

}  // namespace kartolino
