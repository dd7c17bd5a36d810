#include "diskutil/DiskCommands.h"

#include <string>
#include <string_view>

#include "platform/Console.h"
#include "platform/Cp437.h"
#include "platform/Shell.h"
#include "screen/ScreenKit.h"

namespace kartolino {

namespace {

constexpr std::string_view directoryCommand = "dir *.ETT";

// The frame of the format screen: a blank shadow.
constexpr Rectangle formatFrame{6, 4, 74, 6};

// The title line ends with a line end; its last dash stands where the frame's right edge was.
constexpr PlacedText formatTitle{
    5, 7, "-------------------Formatieren von Disketten------------------------"_cp, normalText};

constexpr std::string_view seventyBlanks =
    "                                                                      ";
static_assert(seventyBlanks.size() == 70);

constexpr PlacedText formatScreen[] = {
    {20, 2, seventyBlanks, normalText},
    {20, 2, "Zurück zum Hauptmenue mit beliebiger Taste"_cp},
    {10, 10, "Formateinstellung :"_cp},
    {10, 29, "  a --->  360KB         Lw.   360KB "_cp, highlightedText},
    {11, 29, "  b --->  360KB         Lw.   1,2MB "_cp},
    {12, 29, "  c --->  1.2MB         Lw.   1,2MB "_cp},
};

// One diskette and drive size: its key, the question that confirms it and what formats it.
struct FormatChoice {
    char letter;
    std::string_view question;  // at row 15, column 12, in bright white
    std::string_view commandLine;
};

constexpr FormatChoice formatChoices[] = {
    {'A', " Format < A für 360 KB  Lw. 360KB gewählt> korrekt?  J/N "_cp, "Format a:"},
    {'B', " Format < B für 360KB   Lw. 1.2MB gewählt> korrekt?  J/N "_cp, "Format a:/4"},
    {'C', " Format < C für 1,2MB   Lw. 1,2MB gewählt> korrekt?  J/N "_cp, "Format a:"},
};

constexpr int questionRow = 15, barColumn = 5, barWidth = 70, questionColumn = 12;

}  // namespace

void showDirectory(Context& context) {
    Console& console = context.console;
    console.clear();
    context.shell.runShellCommand(console, directoryCommand);
    console.readKey();
    console.clear();
}

void formatDiskette(Context& context) {
    Console& console = context.console;
    console.clear();
    drawFrame(console, formatFrame, " ");
    printTexts(console, {&formatTitle, 1}, true);
    printTexts(console, formatScreen);
    setColours(console, normalText);

    const FormatChoice* choice = entryForKey(formatChoices, console.readKey());
    if (!choice) return;  // any other key leads back to the main menu

    setColours(console, barText);
    console.locate(questionRow, barColumn);
    console.printBlanks(barWidth);
    setColours(console, highlightedText);
    console.locate(questionRow, questionColumn);
    console.print(choice->question);

    if (!isLetterKey(console.readKey(), 'J')) return;
    console.clear();
    context.shell.runShellCommand(console, choice->commandLine);
}

}  // namespace kartolino
