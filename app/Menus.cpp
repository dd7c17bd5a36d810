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

// One line of a menu and what its key, the line's initial, starts.
struct MenuEntry {
    constexpr MenuEntry(const MenuLine& menuLine, MenuFunction function)
        : line(menuLine), letter(menuLine.highlighted.back()), start(function) {}
    MenuLine line;
    char letter;
    MenuFunction start;
};

struct MenuLayout {
    Rectangle frame;
    BarTitle title;
    int entryColumn;
    std::span<const MenuEntry> entries;
    Area closedArea;    // painted with the shade when the menu closes
    Area switchedArea;  // ... when it closes to open the other menu
};

// Closing the utilities menu, and closing the file menu to open it, paint two rows more than
// the frame and its shadow take.
constexpr Area withTwoRowsBelow(Area area) {
    area.lastRow += 2;
    return area;
}

constexpr MenuEntry fileMenuEntries[] = {
    {{4, "E"_cp, "ingeben Adressen"_cp}, enterAddresses},
    {{5, "S"_cp, "uchen  /  Ändern"_cp}, browseAddresses},
    {{6, "L"_cp, "isten"_cp}, showAddressList},
    {{7, "D"_cp, "rucken  Etiketten"_cp}, printLabels},
};

constexpr MenuEntry utilitiesEntries[] = {
    {directoryLine, showDirectory},
    {formatLine, formatDiskette},
    {renameLine, renameAddressFile},
    {deleteLine, deleteAddressFile},
};

constexpr Rectangle fileMenuFrame{1, 3, 30, 8};
constexpr MenuLayout fileMenu{
    .frame = fileMenuFrame,
    .title = fileTitle,
    .entryColumn = 3,
    .entries = fileMenuEntries,
    .closedArea = withShadow(fileMenuFrame),
    .switchedArea = withTwoRowsBelow(withShadow(fileMenuFrame)),
};
constexpr Rectangle utilitiesMenuFrame{25, 3, 50, 9};
constexpr MenuLayout utilitiesMenu{
    .frame = utilitiesMenuFrame,
    .title = utilitiesTitle,
    .entryColumn = utilitiesEntryColumn,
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
    setColours(console, highlightedText);
    console.locate(menuBarRow, menu.title.column);
    console.print(menu.title.text);
    setColours(console, normalText);
    for (const MenuEntry& entry : menu.entries) {
        console.locate(entry.line.row, menu.entryColumn);
        setColours(console, highlightedText);
        console.print(entry.line.highlighted);
        setColours(console, normalText);
        console.print(entry.line.rest);
    }
}

// The title goes back to normal in the colours in force (a function may have left others).
void closeMenu(Console& console, const MenuLayout& menu, const Area& area) {
    console.locate(menuBarRow, menu.title.column);
    console.print(menu.title.text);
    paintWithShade(console, area);
}

void dispatch(Context& context, std::span<const MenuEntry> entries, const Key& key) {
    if (const MenuEntry* entry = entryForKey(entries, key)) entry->start(context);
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

MenuBox runFileMenu(Context& context) {
    return runMenu(context, fileMenu, 'H', MenuBox::utilitiesMenu);
}

MenuBox runUtilitiesMenu(Context& context) {
    return runMenu(context, utilitiesMenu, 'D', MenuBox::fileMenu);
}

void runMenuBoxes(Context& context, MenuBox first) {
    for (MenuBox box = first; box != MenuBox::none;) {
        if (box == MenuBox::fileMenu)
            box = runFileMenu(context);
        else if (box == MenuBox::utilitiesMenu)
            box = runUtilitiesMenu(context);
        else
            box = runQuitBox(context);
    }
}

void openFileMenu(Context& context) {
    runMenuBoxes(context, MenuBox::fileMenu);
}

void openUtilitiesMenu(Context& context) {
    runMenuBoxes(context, MenuBox::utilitiesMenu);
}

}  // namespace kartolino
