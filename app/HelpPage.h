// The help page: a framed text that explains the three menu groups.
#pragma once

#include "platform/Console.h"

namespace kartolino {

// Shows the page over the main screen and waits for any key, which is discarded.
void showHelpPage(Console& console);

}  // namespace kartolino
