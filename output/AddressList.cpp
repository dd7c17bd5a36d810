#include "output/AddressList.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "output/ListLayout.h"
#include "output/ListPrinting.h"
#include "platform/Console.h"
#include "platform/Cp437.h"
#include "platform/Files.h"
#include "records/AddressFile.h"
#include "records/OpenAddressFile.h"
#include "records/RecordBrowser.h"
#include "screen/ScreenKit.h"

namespace kartolino {

namespace {

constexpr std::string_view listTitleLine =
    "---------------------Liste der Personen - Daten--------------------"_cp;

// Column heads, the rules above and below the page window and the key legend, in 7 on 0.
constexpr std::array<PlacedText, 10> listFrame = {{
    {7, 1, "Vorname "_cp},
    {7, 17, "Nachname"_cp},
    {7, 35, "Straße"_cp},
    {7, 55, "Plz"_cp},
    {7, 62, "Ort"_cp},
    {8, 1, listRule},
    {20, 1, listRule},
    {22, 5, "< Taste >  Weiter"_cp},
    {23, 32, "< Shift  D >   Drucken"_cp},
    {22, 60, "<  ESC  >   Beenden "_cp},
}};

// The page window: record lines on rows 10 to 18, rows 9 and 19 stay blank.
constexpr int windowTop = 9, windowBottom = 19;
constexpr int linesPerPage = 9;

// A record's line, written field by field in this order: a later field covers an earlier one
// where they overlap, so a long street shows only between the post code and the city (its
// trailing blanks removed, so that they cover nothing).
constexpr std::array<ListField, 5> recordLine = {{
    {Field::firstName, 1, false},
    {Field::lastName, 17, false},
    {Field::street, 33, true},
    {Field::postCode, 55, false},
    {Field::city, 62, false},
}};

constexpr TimedNotice lastAddressNotice{
    .row = 22,
    .column = 33,
    .text = " Letzte Adresse "_cp,
    .seconds = 1,
    .blanks = 17,
    .colours = barText,
    .blankColours = normalText,
};

// F1 keeps this text for the rest of the run: at a pause it pages on and then prints.
constexpr std::string_view printSoftKeyText = "LDruck";
constexpr std::string_view printKey = "D";  // the capital only

void showRecordLine(Console& console, const AddressFile& file, int listRow) {
    for (const ListField& c : recordLine) {
        console.locate(listRow, c.column);
        console.printLine(c.trimmed ? file.trimmed(c.field) : file.field(c.field));
    }
}

// The list's name in the printed head: the file's name without its extension.
std::string listTitleOf(const std::string& fileName) {
    return fileName.substr(0, fileName.size() - addressFileExtension.size());
}

}  // namespace

void showAddressList(Context& context) {
    Console& console = context.console;
    console.setSoftKey(1, printSoftKeyText);
    console.clear();
    drawTitleFrame(console, listTitleLine);

    const std::string fileName = chooseAddressFileWithRecords(context);
    if (fileName.empty()) return;
    setColours(console, normalText);
    printTexts(console, listFrame);
    AddressFile file =
        AddressFile::open(context.files, fileName, Files::Access::readWriteElseReadOnly);

    std::int64_t recordNumber = 0;
    for (;;) {
        clearRows(console, windowTop, windowBottom);
        int listRow = windowTop;
        int pageLineCount = 0;
        for (;;) {
            if (recordNumber >= file.recordCount()) {
                showTimedNotice(console, lastAddressNotice);
                recordNumber = 0;
                break;
            }
            if (pageLineCount == linesPerPage) break;
            ++recordNumber;
            ++pageLineCount;
            ++listRow;
            file.read(recordNumber);
            showRecordLine(console, file, listRow);
        }

        const std::optional<Key> pauseKey = readBrowsingKey(console, file);
        if (!pauseKey) return;
        if (*pauseKey == printKey) {
            clearRows(console, windowTop, windowBottom);
            printAddressList(context, file, listTitleOf(fileName));
            return;
        }
    }
}

}  // namespace kartolino
