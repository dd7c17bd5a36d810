// What terminfo says about the terminal named by TERM: whether the program can work on it, and
// the control codes that the frame writer sends.
#pragma once

#include <string>

#include "platform/FrameWriter.h"

namespace kartolino {

// Refuses, before anything is sent, a terminal type that terminfo does not know and one that
// cannot place the cursor (TERM=dumb, a printing terminal): std::runtime_error with a German
// message.
void checkTerminalType(int outFd);
std::string unknownTerminalMessage();

// Pre: curses has set up the terminal. Erasing is used only where it keeps the background
// colour, and the terminal's 16 or 8 colours only in their ANSI order.
TerminalCodes terminfoCodes();

}  // namespace kartolino
