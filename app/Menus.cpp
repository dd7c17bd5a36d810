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
    int x1, y1, x2, y2;  // the frame
    int titleColumn;     // on row 2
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

constexpr MenuLayout fileMenu{
    .x1 = 1,
    .y1 = 3,
    .x2 = 30,
    .y2 = 8,
    .titleColumn = fileTitleColumn,
    .title = fileTitle,
    .entryColumn = 3,
    .entries = fileMenuEntries,
    .closedArea = {1, 32, 3, 9},
    .switchedArea = {1, 32, 3, 11},
};
constexpr MenuLayout utilitiesMenu{
    .x1 = 25,
    .y1 = 3,
    .x2 = 50,
    .y2 = 9,
    .titleColumn = utilitiesTitleColumn,
    .title = utilitiesTitle,
    .entryColumn = 26,
    .entries = utilitiesEntries,
    .closedArea = {25, 28, 3, 12},
    .switchedArea = {25, 28, 3, 12},
};

void drawMenu(Console& console, const MenuLayout& menu) {
    drawFrame(console, menu.x1, menu.y1, menu.x2, menu.y2, lightShadow);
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
