#pragma once

#include "platform/Context.h"

namespace kartolino {

// The program: title screen and main menu, with every failure caught by the error trap. Ends
// only by ProgramExit (the quit confirmation, *Break*, a termination signal).
void startProgram(Context& context);

}  // namespace kartolino
