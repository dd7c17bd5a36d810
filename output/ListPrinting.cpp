#include "output/ListPrinting.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "output/ListLayout.h"
#include "platform/AddressRecord.h"
#include "platform/Console.h"
#include "platform/Cp437.h"
#include "platform/Files.h"
#include "platform/Printer.h"
#include "screen/ScreenKit.h"

namespace kartolino {

namespace {

// The dialog and its texts, in 0 on 7.
constexpr int titleColumn = 28;
constexpr std::string_view title = "L I S T E   D R U C K E N"_cp;
constexpr std::array<PlacedText, 6> dialogTexts = {{
    {10, 26, "<  B  >"_cp},
    {10, atCursor, "  Einzelblatt "_cp},
    {12, 26, "<  E  >"_cp},
    {12, atCursor, "  Endlos - Blatt"_cp},
    {14, 26, "< ESC >"_cp},
    {14, atCursor, "  Abbrechen"_cp},
}};

// The request for the next sheet, in 7 on 0 inside the window, blanked once a key is read.
constexpr std::array<PlacedText, 2> sheetRequest = {{
    {16, 28, "Neues Blatt einlegen"_cp},
    {17, 28, "   Taste drücken"_cp},
}};
constexpr int sheetRequestBlanks = 21;

enum class SheetMode { singleSheets, continuousPaper };

// Epson ESC/P: emphasized print on and off. On paper they take no room; the channel counts
// their letters as a column each.
constexpr std::string_view boldOn =
    "\x1b"
    "E";
constexpr std::string_view boldOff =
    "\x1b"
    "F";

constexpr int headColumn = 25, dateColumn = 70;
constexpr std::string_view headText = "ADRESSLISTE  * "_cp;
constexpr std::string_view titleEnd = " * "_cp;

// A text at a print column; `followsOn` sends it right after the one before.
constexpr int followsOn = 0;
struct PrintedText {
    int column;
    std::string_view text;
};
constexpr std::array<PrintedText, 5> columnHeads = {{
    {followsOn, " Vorname "_cp},
    {16, "Nachname"_cp},
    {38, "Straße"_cp},
    {56, "PLZ"_cp},
    {64, "Ort"_cp},
}};
// A trimmed street of more than 25 characters ends past column 55: the channel then puts post
// code and city on a line of their own, at the same columns.
constexpr std::array<ListField, 5> addressLine = {{
    {Field::firstName, followsOn, false},
    {Field::lastName, followsOn, false},
    {Field::street, followsOn, true},
    {Field::postCode, 56, false},
    {Field::city, 64, false},
}};

constexpr int linesPerPage = 45;
constexpr int footerColumn = 37;
constexpr int lineEndsAfterFooter(SheetMode mode) {
    return mode == SheetMode::singleSheets ? 9 : 18;
}

void lineEnds(Printer& printer, int n) {
    for (int i = 0; i < n; ++i) printer.lineEnd();
}

void printAt(Printer& printer, int column, std::string_view text) {
    if (column != followsOn) printer.goToColumn(column);
    printer.print(text);
}

// DD.MM.YYYY from the console's MM-DD-YYYY.
std::string listDate(const std::string& today) {
    return today.substr(3, 2) + "." + today.substr(0, 2) + "." + today.substr(6, 4);
}

void printListHead(Printer& printer, std::string_view listTitle, const std::string& date) {
    lineEnds(printer, 3);
    printer.print(boldOn);
    printer.goToColumn(headColumn);
    printer.print(headText);
    printer.print(upperCased(listTitle));
    printer.print(titleEnd);
    printer.print(boldOff);
    printer.goToColumn(dateColumn);
    printer.printLine(date);
    lineEnds(printer, 2);
}

void printPageHead(Printer& printer) {
    for (const PrintedText& t : columnHeads) printAt(printer, t.column, t.text);
    printer.lineEnd();
    printer.printLine(listRule);
    printer.lineEnd();
}

// The records of the file from the first on, read a block at a time: a list of a million
// addresses takes some four thousand reads of the file instead of a million reads and as many
// asks for its length.
class RecordsInOrder {
  public:
    explicit RecordsInOrder(const AddressFile& file) : file_(file) {}

    // The next record's bytes; empty at the end of the file.
    std::string_view next() {
        if (at_ == count_) {
            first_ += static_cast<std::int64_t>(count_);
            count_ = file_.recordFile().getBlock(first_, block_);
            at_ = 0;
            if (count_ == 0) return {};
        }
        return {block_.data() + at_++ * addressRecordLength, addressRecordLength};
    }

  private:
    static constexpr std::size_t recordsPerBlock = 256;  // 74 KB

    const AddressFile& file_;
    std::vector<char> block_ = std::vector<char>(recordsPerBlock * addressRecordLength);
    std::int64_t first_ = 1;
    std::size_t count_ = 0, at_ = 0;
};

void printAddressLine(Printer& printer, std::string_view record) {
    for (const ListField& f : addressLine) {
        const FieldPlace& place = placeOf(f.field);
        std::string_view text(record.data() + place.offset, static_cast<std::size_t>(place.width));
        if (f.trimmed) text = withoutFillingBlanks(text);
        printAt(printer, f.column, text);
    }
    printer.lineEnd();
}

void printFooter(Printer& printer, int pageNumber, SheetMode mode) {
    lineEnds(printer, 4);
    printer.goToColumn(footerColumn);
    printer.print("- ");
    printer.printNumber(pageNumber);
    printer.printLine(" -");
    lineEnds(printer, lineEndsAfterFooter(mode));
}

void waitForNextSheet(Console& console) {
    printTexts(console, sheetRequest);
    console.readKey();  // any key, ESC too
    for (const PlacedText& t : sheetRequest) {
        console.locate(t.row, t.column);
        console.printBlanks(sheetRequestBlanks);
    }
}

}  // namespace

void printAddressList(Context& context, AddressFile& file, std::string_view listTitle) {
    Console& console = context.console;
    setColours(console, normalText);
    console.clear();
    drawCentreDialog(console, titleColumn, title);
    printTexts(console, dialogTexts);
    setColours(console, normalText);
    const Key key = console.readKey();
    if (key == escapeKey) {
        file.close();
        return;
    }
    const SheetMode sheetMode =
        isLetterKey(key, 'E') ? SheetMode::continuousPaper : SheetMode::singleSheets;

    Printer& printer = context.printer;
    PrintJob job(printer);
    printListHead(printer, listTitle, listDate(console.today()));
    RecordsInOrder records(file);
    for (int pageNumber = 1;; ++pageNumber) {
        printPageHead(printer);
        for (int linesOnPage = 0; linesOnPage < linesPerPage; ++linesOnPage) {
            const std::string_view record = records.next();
            // The last page gets no footer.
            if (record.empty()) {
                file.close();
                return;
            }
            printAddressLine(printer, record);
        }
        printFooter(printer, pageNumber, sheetMode);
        if (sheetMode == SheetMode::singleSheets) {
            printer.flush();  // the whole sheet is on the paper before the request
            waitForNextSheet(console);
        }
    }
}

}  // namespace kartolino
