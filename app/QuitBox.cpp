#include "app/QuitBox.h"

#include <string>
#include <string_view>

#include "platform/Console.h"
#include "platform/Cp437.h"
#include "platform/Failure.h"
#include "platform/Files.h"
#include "records/FileNameMemory.h"
#include "screen/MainScreenPlaces.h"
#include "screen/ScreenKit.h"

namespace kartolino {

namespace {

// The bar's title " Quit " as the open box writes it.
constexpr std::string_view highlightedTitle = " QUIT "_cp;

constexpr PlacedText boxTexts[] = {
    {4, 53, "Sie beenden nun das  "_cp},
    {5, 58, "Programm."_cp},
    {6, 55, "Sind Sie sicher? "_cp},
    {7, 60, "   J/N"_cp},
};

// The box, and with its shadow rows 3 to 9, columns 48 to 80.
constexpr Rectangle boxFrame{48, 3, 78, 8};
constexpr Area boxArea = withShadow(boxFrame);

void drawQuitBox(Console& console) {
    setColours(console, highlightedText);
    console.locate(menuBarRow, quitTitle.column);
    console.print(highlightedTitle);
    setColours(console, normalText);
    drawFrame(console, boxFrame, lightShade);
    printTexts(console, boxTexts);
}

void closeQuitBox(Console& console) {
    console.locate(menuBarRow, quitTitle.column);
    console.print(quitTitle.text);
    paintWithShade(console, boxArea);
}

// The name memory is opened first, which creates it where it is missing, so that the delete
// always finds it. A failure here goes to the error trap and the program goes on.
[[noreturn]] void endProgram(Context& context) {
    {
        // Locked only while read or written, as the file choice opens it: another copy in the
        // folder may be reading it at this moment.
        RecordFile memory = context.files.open(fileNameMemoryName, fileNameMemoryLength,
                                               Files::Locking::whileReadOrWritten);
        memory.close();
    }
    context.files.deleteFiles(fileNameMemoryName, Files::Locking::whileReadOrWritten);
    Console& console = context.console;
    console.selectPage0();
    console.clear();
    throw ProgramExit{0, {}};
}

}  // namespace

MenuBox runQuitBox(Context& context) {
    Console& console = context.console;
    drawQuitBox(console);
    const Key key = console.readKey();
    if (isLetterKey(key, 'H')) {
        closeQuitBox(console);
        return MenuBox::utilitiesMenu;
    }
    if (isLetterKey(key, 'D')) {
        closeQuitBox(console);
        return MenuBox::fileMenu;
    }
    if (isLetterKey(key, 'J')) endProgram(context);
    closeQuitBox(console);
    return MenuBox::none;
}

void confirmQuit(Context& context) {
    runMenuBoxes(context, MenuBox::quitBox);
}

}  // namespace kartolino
