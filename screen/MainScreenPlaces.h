// Places on the main screen that the menus, the quit box, the error trap and the utilities'
// dialogs share: the titles of the menu bar, and the rectangle over the utilities menu in which
// the error window and the delete and rename dialogs lie.
#pragma once

#include <string_view>

#include "platform/Console.h"
#include "platform/Cp437.h"
#include "screen/ScreenKit.h"

namespace kartolino {

inline constexpr int menuBarRow = 2;
// The titles as the open menus write them (highlighted) and as their closing puts them back.
inline constexpr int fileTitleColumn = 4, utilitiesTitleColumn = 32, quitTitleColumn = 66;
inline constexpr std::string_view fileTitle = "Datei "_cp;
inline constexpr std::string_view utilitiesTitle = " Hilfsprogramme "_cp;

// The error window and the delete and rename dialogs: one framed rectangle with a light shadow.
inline constexpr Rectangle dialogRectangle{39, 6, 75, 11};
// ... with its shadow: rows 6 to 12, columns 39 to 77.
inline constexpr Area dialogArea = withShadow(dialogRectangle);
static_assert(dialogArea.width == 39 && dialogArea.lastRow == 12);

inline void drawDialogFrame(Console& console) {
    drawFrame(console, dialogRectangle, lightShade);
}

// Paints the area with the main screen's background in the colours in force.
inline void paintWithShade(Console& console, const Area& area) {
    paintArea(console, area, darkShade.front());
}

}  // namespace kartolino
