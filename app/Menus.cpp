#include "app/Menus.h"

#include <span>
#include <string>
#include <string_view>

#include "app/QuitBox.h"
#include "diskutil/DiskCommands.h"
#include "diskutil/FileDialogs.h"
#include "output/AddressList.h"
#include "output/LabelPrinting.h"
#include "platform/Cp437.h"
#include "records/AddressBrowser.h"
#include "records/AddressEntry.h"
#include "screen/MainScreenPlaces.h"
#include "screen/ScreenKit.h"

namespace kartolino {

namespace {

using MenuFunction = void (*)(Context&);

// One line of a menu and what its key starts.
struct MenuEntry {
    int row;
    std::string_view highlighted;  // up to and including the initial, in 15 on 0
    std::string_view rest;         // in 7 on 0
    char letter;
    MenuFunction start;
};

struct MenuLayout {
    Rectangle frame;
    int titleColumn;  // on row 2
    std::string_view title;
    int entryColumn;
    std::span<const MenuEntry> entries;
    Area closedArea;    // painted with the shade when the menu closes
    Area switchedArea;  // ... when it closes to open the other menu
};

constexpr MenuEntry fileMenuEntries[] = {
    {4, "E"_cp, "ingeben Adressen"_cp, 'E', enterAddresses},
    {5, "S"_cp, "uchen  /  Ändern"_cp, 'S', browseAddresses},
    {6, "L"_cp, "isten"_cp, 'L', showAddressList},
    {7, "D"_cp, "rucken  Etiketten"_cp, 'D', printLabels},
};

constexpr MenuEntry utilitiesEntries[] = {
    {4, "  V"_cp, "erzeichnis"_cp, 'V', showDirectory},
    {5, "  F"_cp, "ormat"_cp, 'F', formatDiskette},
    {6, "  U"_cp, "mbenennen"_cp, 'U', renameAddressFile},
    {7, "  L"_cp, "öschen"_cp, 'L', deleteAddressFile},
};

// Closing the utilities menu, and closing the file menu to open it, paint two rows more than
// the frame and its shadow take.
constexpr Area withTwoRowsBelow(Area area) {
    area.lastRow += 2;
    return area;
}

constexpr Rectangle fileMenuFrame{1, 3, 30, 8};
constexpr MenuLayout fileMenu{
    .frame = fileMenuFrame,
    .titleColumn = fileTitleColumn,
    .title = fileTitle,
    .entryColumn = 3,
    .entries = fileMenuEntries,
    .closedArea = withShadow(fileMenuFrame),
    .switchedArea = withTwoRowsBelow(withShadow(fileMenuFrame)),
};
constexpr Rectangle utilitiesMenuFrame{25, 3, 50, 9};
constexpr MenuLayout utilitiesMenu{
    .frame = utilitiesMenuFrame,
    .titleColumn = utilitiesTitleColumn,
    .title = utilitiesTitle,
    .entryColumn = 26,
    .entries = utilitiesEntries,
    .closedArea = withTwoRowsBelow(withShadow(utilitiesMenuFrame)),
    .switchedArea = withTwoRowsBelow(withShadow(utilitiesMenuFrame)),
};
// The areas as they stand on the screen: rows 3 to 9 (11 on a switch) of columns 1 to 32, and
// rows 3 to 12 of columns 25 to 52.
static_assert(fileMenu.closedArea.width == 32 && fileMenu.closedArea.lastRow == 9 &&
              fileMenu.switchedArea.lastRow == 11);
static_assert(utilitiesMenu.closedArea.width == 28 && utilitiesMenu.closedArea.lastRow == 12);

void drawMenu(Console& console, const MenuLayout& menu) {
    drawFrame(console, menu.frame, lightShade);
    console.setColours(15, 0);
    console.locate(menuBarRow, menu.titleColumn);
    console.print(menu.title);
    console.setColours(7, 0);
    for (const MenuEntry& entry : menu.entries) {
        console.locate(entry.row, menu.entryColumn);
        console.setColours(15, 0);
        console.print(entry.highlighted);
        console.setColours(7, 0);
        console.print(entry.rest);
    }
}

// The title goes back to normal in the colours in force (a function may have left others).
void closeMenu(Console& console, const MenuLayout& menu, const Area& area) {
    console.locate(menuBarRow, menu.titleColumn);
    console.print(menu.title);
    paintWithShade(console, area);
}

void dispatch(Context& context, std::span<const MenuEntry> entries, const Key& key) {
    for (const MenuEntry& entry : entries) {
        if (isLetterKey(key, entry.letter)) {
            entry.start(context);
            return;
        }
    }
}

// `switchLetter` opens `switchTo`; Q opens the quit box; any other key goes to the menu's entries.
MenuBox runMenu(Context& context, const MenuLayout& menu, char switchLetter, MenuBox switchTo) {
    Console& console = context.console;
    drawMenu(console, menu);
    const Key key = waitForKey(console);
    if (isLetterKey(key, switchLetter)) {
        closeMenu(console, menu, menu.switchedArea);
        return switchTo;
    }
    if (isLetterKey(key, 'Q')) {
        closeMenu(console, menu, menu.closedArea);
        return MenuBox::quitBox;
    }
    dispatch(context, menu.entries, key);
    closeMenu(console, menu, menu.closedArea);
    return MenuBox::none;
}

}  // namespace

void drawFileMenu(Console& console) {
    drawMenu(console, fileMenu);
}

void drawUtilitiesMenu(Console& console) {
    drawMenu(console, utilitiesMenu);
}

void closeUtilitiesMenuArea(Console& console) {
    closeMenu(console, utilitiesMenu, utilitiesMenu.closedArea);
}

void dispatchFileMenuKey(Context& context, const Key& key) {
    dispatch(context, fileMenu.entries, key);
}

void dispatchUtilitiesKey(Context& context, const Key& key) {
    dispatch(context, utilitiesMenu.entries, key);
}

MenuBox runFileMenu(Context& context) {
    return runMenu(context, fileMenu, 'H', MenuBox::utilitiesMenu);
}

MenuBox runUtilitiesMenu(Context& context) {
    return runMenu(context, utilitiesMenu, 'D', MenuBox::fileMenu);
}

void runMenuBoxes(Context& context, MenuBox first) {
    for (MenuBox box = first; box != MenuBox::none;) {
        switch (box) {
            case MenuBox::fileMenu:
                box = runFileMenu(context);
                break;
            case MenuBox::utilitiesMenu:
                box = runUtilitiesMenu(context);
                break;
            case MenuBox::quitBox:
                box = runQuitBox(context);
                break;
            case MenuBox::none:
                break;
        }
    }
}

void openFileMenu(Context& context) {
    runMenuBoxes(context, MenuBox::fileMenu);
}

void openUtilitiesMenu(Context& context) {
    runMenuBoxes(context, MenuBox::utilitiesMenu);
}

}  // namespace kartolino
