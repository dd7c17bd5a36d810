// Places on the main screen that the menus, the quit box, the error trap and the utilities'
// dialogs share: the titles of the menu bar, the entries of the utilities menu, and the
// rectangle over the utilities menu in which the error window and the delete and rename
// dialogs lie.
#pragma once

#include <string_view>

#include "platform/Console.h"
#include "platform/Cp437.h"
#include "screen/ScreenKit.h"

namespace kartolino {

inline constexpr int menuBarRow = 2;

// A title of the menu bar where it stands: the bar shows it, an open box writes it highlighted
// and its closing puts it back.
struct BarTitle {
    int column;
    std::string_view text;
};
inline constexpr BarTitle fileTitle{4, "Datei "_cp};
inline constexpr BarTitle utilitiesTitle{32, " Hilfsprogramme "_cp};
inline constexpr BarTitle quitTitle{66, " Quit "_cp};

// A line of a pull-down menu: the text up to and including its initial, highlighted, and the
// rest in 7 on 0.
struct MenuLine {
    int row;
    std::string_view highlighted, rest;
};
// The utilities menu's entries; the rename and delete dialogs mark theirs again while they are
// open.
inline constexpr int utilitiesEntryColumn = 26;
inline constexpr MenuLine directoryLine{4, "  V"_cp, "erzeichnis"_cp};
inline constexpr MenuLine formatLine{5, "  F"_cp, "ormat"_cp};
inline constexpr MenuLine renameLine{6, "  U"_cp, "mbenennen"_cp};
inline constexpr MenuLine deleteLine{7, "  L"_cp, "öschen"_cp};

// The chosen entry of the utilities menu, all of it highlighted; 7 on 0 afterwards.
inline void markUtilitiesEntry(Console& console, const MenuLine& line) {
    setColours(console, highlightedText);
    console.locate(line.row, utilitiesEntryColumn);
    console.print(line.highlighted);
    console.print(line.rest);
    setColours(console, normalText);
}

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
