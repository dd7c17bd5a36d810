#include "diskutil/FileDialogs.h"

#include <string>
#include <string_view>

#include "platform/Console.h"
#include "platform/Cp437.h"
#include "platform/Files.h"
#include "screen/MainScreenPlaces.h"
#include "screen/ScreenKit.h"

namespace kartolino {

namespace {

constexpr std::string_view confirmation = "Sind Sie sicher?  < J/N >"_cp;
constexpr int confirmationRow = 10, confirmationColumn = 43;

// Reads a name at the place of its underscores; the typed characters replace them one by one.
std::string readName(Console& console, int row, int column) {
    console.locate(row, column);
    return console.readLine();
}

// Every ending of a dialog, except a failure: the dialog's area gets the main screen's
// background back.
void closeDialog(Console& console) {
    paintWithShade(console, dialogArea);
}

// --- Delete ---------------------------------------------------------------------------------

constexpr PlacedText deleteAsk[] = {
    {6, 54, " LÖSCHEN "_cp},
    {7, 41, "Welche Datei soll gelöscht"_cp},
    {8, 41, "         werden?"_cp},
    {10, 41, " Dateiname : ________.ETT"_cp},
};
constexpr int deleteNameRow = 10, deleteNameColumn = 54;

constexpr int deleteMessageRow = 8, deleteMessageColumn = 42;
constexpr double deletedSeconds = 3;
constexpr int deletedBlanks = 28, confirmationBlanks = 25;

// --- Rename ---------------------------------------------------------------------------------

constexpr PlacedText renameTitle{6, 52, " UMBENENNEN "_cp};

constexpr PlacedText renameAsk[] = {
    {7, 41, " Alter Name: ________.ETT"_cp},
    {8, 41, " Neuer Name: ________.ETT"_cp},
};
constexpr int oldNameRow = 7, newNameRow = 8, nameColumn = 54;
constexpr std::size_t longestName = 8;

constexpr int tooLongRow = 10, tooLongColumn = 41, tooLongBlanks = 17;
constexpr double tooLongSeconds = 2;

enum class NamesRead { both, empty, tooLong };

// Both names, the old one first. An empty or too long name ends the reading at once.
NamesRead readRenameNames(Console& console, std::string& oldName, std::string& newName) {
    printTexts(console, renameAsk, true);
    oldName = readName(console, oldNameRow, nameColumn);
    if (oldName.empty()) return NamesRead::empty;
    if (oldName.size() > longestName) return NamesRead::tooLong;
    newName = readName(console, newNameRow, nameColumn);
    if (newName.empty()) return NamesRead::empty;
    if (newName.size() > longestName) return NamesRead::tooLong;
    return NamesRead::both;
}

bool confirmed(Console& console) {
    return isLetterKey(console.readKey(), 'J');
}

}  // namespace

void deleteAddressFile(Context& context) {
    Console& console = context.console;
    markUtilitiesEntry(console, deleteLine);
    drawDialogFrame(console);
    printTexts(console, deleteAsk, true);
    const std::string name = readName(console, deleteNameRow, deleteNameColumn);
    if (name.empty()) return closeDialog(console);

    const std::string shown = upperCased(name), fileName = addressFileName(name);
    drawDialogFrame(console);
    const PlacedText question[] = {
        {6, 54, " Löschen "_cp},
        {deleteMessageRow, deleteMessageColumn, "Datei «"_cp},
        {deleteMessageRow, atCursor, shown},
        {deleteMessageRow, atCursor, ".ETT» löschen ?"_cp},
        {confirmationRow, confirmationColumn, confirmation},
    };
    printTexts(console, question, true);
    if (!confirmed(console)) return closeDialog(console);

    console.locate(confirmationRow, confirmationColumn);
    console.printBlanks(confirmationBlanks);
    context.files.deleteFiles(fileName);

    console.beep();
    std::string deleted = std::string("Datei "_cp) + fileName;
    deleted += " ist gelöscht."_cp;
    showTimedNotice(console, {.row = deleteMessageRow,
                              .column = deleteMessageColumn,
                              .text = deleted,
                              .seconds = deletedSeconds,
                              .blanks = deletedBlanks,
                              .lineEnd = true});
    closeDialog(console);
}

void renameAddressFile(Context& context) {
    Console& console = context.console;
    markUtilitiesEntry(console, renameLine);
    drawDialogFrame(console);
    printTexts(console, {&renameTitle, 1}, true);

    std::string oldName, newName;
    for (;;) {
        const NamesRead read = readRenameNames(console, oldName, newName);
        if (read == NamesRead::empty) return closeDialog(console);
        if (read == NamesRead::both) break;
        // Too long: both names are asked again, in the same dialog.
        console.beep();
        showTimedNotice(console, {.row = tooLongRow,
                                  .column = tooLongColumn,
                                  .text = "Eingabe zu lang"_cp,
                                  .seconds = tooLongSeconds,
                                  .blanks = tooLongBlanks,
                                  .lineEnd = true});
    }

    const std::string oldShown = upperCased(oldName), newShown = upperCased(newName);
    drawDialogFrame(console);
    const PlacedText question[] = {
        renameTitle,
        {7, 41, "Datei « "_cp},
        {7, atCursor, oldShown},
        {7, atCursor, ".ETT » umbenennen "_cp},
        {8, 44, "in « "_cp},
        {8, atCursor, newShown},
        {8, atCursor, ".ETT »"_cp},
        {confirmationRow, confirmationColumn, confirmation},
    };
    printTexts(console, question, true);
    if (!confirmed(console)) return closeDialog(console);

    context.files.renameFile(addressFileName(oldName), addressFileName(newName));

    drawDialogFrame(console);
    const PlacedText renamed[] = {
        {7, 45, "Datei « "_cp},          {7, atCursor, oldShown},
        {7, atCursor, ".ETT » ist "_cp}, {8, 48, "in « "_cp},
        {8, atCursor, newShown},         {8, atCursor, ".ETT » "_cp},
        {9, 46, "      umbenannt  "_cp}, {10, 45, "Weiter mit einer Taste"_cp},
    };
    printTexts(console, renamed, true);
    console.readKey();
    closeDialog(console);
}

}  // namespace kartolino
