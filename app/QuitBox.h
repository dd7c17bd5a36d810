// The quit confirmation: the only way the program ends. Ending deletes the name memory
// "DAT.INX", so that the next run starts without a remembered address file.
#pragma once

#include "app/Menus.h"
#include "platform/Context.h"

namespace kartolino {

// Asks "Sind Sie sicher?"; J ends the program (ProgramExit with status 0), H and D switch to
// the menus, any other key closes the box.
void confirmQuit(Context& context);

// One opening of the quit box; returns the menu the user switched to. Does not return when
// the user confirms.
MenuBox runQuitBox(Context& context);

}  // namespace kartolino
