// The two pull-down menus of the menu bar: "Datei" with the address functions and
// "Hilfsprogramme" with the disk utilities. They and the quit box can switch to one another
// with D, H and Q; the switching runs in one loop, so it takes no more memory however often the
// user switches.
#pragma once

#include "platform/Console.h"
#include "platform/Context.h"

namespace kartolino {

// The box that comes next when a menu or the quit box closes.
enum class MenuBox { none, fileMenu, utilitiesMenu, quitBox };

// Open the menu and run it, and whatever the user switches to, until a function has run or the
// user closed it.
void openFileMenu(Context& context);
void openUtilitiesMenu(Context& context);

// Runs the boxes from `first` on, each one after the one before has closed.
void runMenuBoxes(Context& context, MenuBox first);

// One opening of a menu: drawn, one key, closed again. Returns the box the user switched to.
MenuBox runFileMenu(Context& context);
MenuBox runUtilitiesMenu(Context& context);

// The open menus as the user sees them (frame, highlighted title, entries); 7 on 0 afterwards.
void drawFileMenu(Console& console);
void drawUtilitiesMenu(Console& console);

// Puts the title " Hilfsprogramme " back to normal and paints the menu's area (rows 3 to 12,
// columns 25 to 52) with the main screen's shade, in the colours in force.
void closeUtilitiesMenuArea(Console& console);

}  // namespace kartolino
