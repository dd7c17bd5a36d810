#include "app/MainScreen.h"

#include <span>
#include <string>
#include <string_view>

#include "app/HelpPage.h"
#include "app/Menus.h"
#include "app/QuitBox.h"
#include "platform/Cp437.h"
#include "screen/MainScreenPlaces.h"
#include "screen/ScreenKit.h"

namespace kartolino {

namespace {

// An envelope: the top edge with the flap running down to its point in the middle, and the
// bottom edge.
constexpr std::string_view emblem[] = {
    "█▀▀██▀▀▀▀▀▀▀▀▀▀▀▀▀██▀▀█"_cp,
    "█    ▀▀▄▄     ▄▄▀▀    █"_cp,
    "█▄▄▄▄▄▄▄▄█████▄▄▄▄▄▄▄▄█"_cp,
};
constexpr int emblemRow = 8, emblemColumn = 27;

constexpr Rectangle titleFrame{12, 4, 65, 16};
constexpr PlacedText titleName{5, 27, "  K A R T O L I N O  "_cp, highlightedText};
constexpr PlacedText titleTexts[] = {
    {6, 27, "        die"_cp, normalText},     {12, 23, "A D R E S S V E R W A L T U N G"_cp},
    {13, 24, "       Version  1.0"_cp},        {15, 24, "(C) 2026  KARTOLINO-Team "_cp},
    {21, 23, "    Weiter mit einer Taste"_cp},
};

constexpr int shadedRows = 22;

// Row 1: the spaced-out name between blanks, all in 15 on 0; column 80 keeps its shade.
constexpr int nameColumn = 20;
constexpr std::string_view spacedName = "K    A    R    T    O    L    I    N    O "_cp;
constexpr int blanksAfterName = 79 - (nameColumn + static_cast<int>(spacedName.size()) - 1);

// Each title stands in a field of blanks with one "│" on either side.
struct BarField {
    BarTitle title;
    int firstColumn, lastColumn;
};
constexpr BarField barFields[] = {
    {fileTitle, 3, 9},
    {utilitiesTitle, 32, 47},
    {quitTitle, 66, 72},
};

// The hint under the menus: each key highlighted, its word in 7 on 0, one after the other.
constexpr Rectangle hintFrame{5, 16, 74, 19};
constexpr PlacedText hintHeading{17, 23, "Wählen Sie mit den Anfangsbuchstaben"_cp};
constexpr int hintRow = 18;
constexpr PlacedText hintPieces[] = {
    {hintRow, 7, "< D > "_cp, highlightedText},
    {hintRow, atCursor, "Datei    "_cp, normalText},
    {hintRow, atCursor, "< H > "_cp, highlightedText},
    {hintRow, atCursor, "Hilfsprogramm    "_cp, normalText},
    {hintRow, atCursor, "< Q > "_cp, highlightedText},
    {hintRow, atCursor, "QUIT    "_cp, normalText},
    {hintRow, atCursor, "< F > "_cp, highlightedText},
    {hintRow, atCursor, "Hilfe"_cp, normalText},
};

using MainCommand = void (*)(Context&);

struct MainMenuEntry {
    char letter;
    MainCommand command;
};

constexpr MainMenuEntry mainMenu[] = {
    {'D', openFileMenu},
    {'H', openUtilitiesMenu},
    {'F', [](Context& context) { showHelpPage(context.console); }},
    {'Q', confirmQuit},
};

const MainMenuEntry* entryFor(const Key& key) {
    return entryForKey(mainMenu, key);
}

}  // namespace

void showTitleScreen(Console& console) {
    console.clear();
    drawFrame(console, titleFrame, " ");
    printTexts(console, {&titleName, 1});
    printTexts(console, std::span(titleTexts).first(1));
    for (int i = 0; i < 3; ++i) {
        console.locate(emblemRow + i, emblemColumn);
        console.print(emblem[i]);
    }
    printTexts(console, std::span(titleTexts).subspan(1));
    console.readKey();
}

void drawMenuHint(Console& console) {
    drawFrame(console, hintFrame, lightShade);
    printTexts(console, {&hintHeading, 1});
    printTexts(console, hintPieces);
}

void drawMainScreen(Console& console) {
    setColours(console, normalText);
    console.clear();
    console.locate(1, 1);
    console.print(std::string(shadedRows * 80, darkShade.front()));
    console.locate(1, 1);
    console.setCursorShape(7, 8);
    console.showCursor(true);

    setColours(console, highlightedText);
    console.print(std::string(nameColumn - 1, ' '));
    console.print(spacedName);
    console.print(std::string(blanksAfterName, ' '));

    setColours(console, normalText);
    console.locate(menuBarRow, 1);
    console.print(std::string(80, "█"_cp[0]));
    for (const BarField& field : barFields) {
        const int width = field.lastColumn - field.firstColumn + 1;
        console.locate(menuBarRow, field.firstColumn - 1);
        const std::string divider("│"_cp);
        console.print(divider + std::string(width, ' ') + divider);
        console.locate(menuBarRow, field.title.column);
        console.print(field.title.text);
    }

    drawMenuHint(console);

    for (int row = 23; row <= 25; ++row) {
        console.locate(row, 1);
        console.print(std::string(80, ' '));
    }
}

void dispatchMainKey(Context& context, const Key& key) {
    if (const MainMenuEntry* entry = entryFor(key)) entry->command(context);
}

// Keys that are no command change nothing: no redraw, no sound.
void mainKeyLoop(Context& context) {
    for (;;) {
        const Key key = waitForKey(context.console);
        dispatchMainKey(context, key);
        if (entryFor(key)) return;
    }
}

void runTitleAndMenu(Context& context) {
    showTitleScreen(context.console);
    for (;;) {
        drawMainScreen(context.console);
        mainKeyLoop(context);
    }
}

}  // namespace kartolino
