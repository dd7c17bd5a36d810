// The title screen and the main screen with its menu bar, from which every function of the
// program is reached by its initial letter.
#pragma once

#include "platform/Console.h"
#include "platform/Context.h"

namespace kartolino {

// The title screen once, then the main menu for ever: the whole main screen is drawn afresh
// before every main-menu key.
[[noreturn]] void runTitleAndMenu(Context& context);

// Clears the screen, shows the title and waits for any key.
void showTitleScreen(Console& console);

// The shaded main screen with the program name, the menu bar and the menu hint; 7 on 0 and the
// underline cursor visible afterwards.
void drawMainScreen(Console& console);
void drawMenuHint(Console& console);

// Waits for D, H, F or Q (either case) and carries out that command; other keys are ignored.
void mainKeyLoop(Context& context);
void dispatchMainKey(Context& context, const Key& key);

}  // namespace kartolino
