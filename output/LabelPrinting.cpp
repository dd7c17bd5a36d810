#include "output/LabelPrinting.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <span>
#include <string>
#include <string_view>

#include "output/LabelOutput.h"
#include "platform/Console.h"
#include "platform/Cp437.h"
#include "platform/Printer.h"
#include "records/AddressFile.h"
#include "records/NameSearch.h"
#include "records/OpenAddressFile.h"
#include "screen/ScreenKit.h"

namespace kartolino {

namespace {

constexpr std::string_view openingTitle =
    "-------------------------- Etiketten Druck ------------------------"_cp;
// After a name search the frame comes back with this title.
constexpr std::string_view redrawTitle =
    "----------------------- ETIKETTEN - DRUCK ------------------------"_cp;

// readKey gives an extended key (PgUp, the cursor keys, function keys without a text ...) as
// the zero character alone.
constexpr std::string_view extendedKeyRead{"\0", 1};

// The settings dialogs, all in 15 on 0, each over the one before.
struct Dialog {
    int x1, y1, x2, y2;
    std::span<const PlacedText> texts;
};

constexpr int sizeLegendRow = 12, sizeLegendColumn = 34;
constexpr std::array<PlacedText, 2 + labelSizes.size()> sizeTexts = [] {
    std::array<PlacedText, 2 + labelSizes.size()> texts{};
    texts[0] = {10, 34, "      « Etikettengröße »"_cp};
    for (std::size_t i = 0; i < labelSizes.size(); ++i)
        texts[1 + i] = {sizeLegendRow + static_cast<int>(i), sizeLegendColumn,
                        labelSizes[i].legend};
    texts.back() = {18, 34, "  Angaben der Größen in mm"_cp};
    return texts;
}();
constexpr std::array<PlacedText, 3> borderTexts = {{
    {12, 14, "   « Etikettenrand »"_cp},
    {14, 14, "< R > Druck mit Rahmen"_cp},
    {15, 14, "< O > Druck ohne Rahmen"_cp},
}};
constexpr std::array<PlacedText, 2> fontTexts = {{
    {18, 24, "  « Schrift »"_cp},
    {19, 24, "(N)LQ oder (D)raft"_cp},
}};
constexpr Dialog sizeDialog{30, 9, 65, 19, sizeTexts};
constexpr Dialog borderDialog{10, 11, 45, 17, borderTexts};
constexpr Dialog fontDialog{14, 17, 55, 20, fontTexts};

// The address card and the bar under it.
constexpr int cardLeft = 10, cardTop = 9, cardRight = 45, cardBottom = 15;
constexpr int cardColumn = 12;
// The card's lines from the top, and how many blanks a step on writes over each before the next
// address is shown.
struct CardLine {
    int row, blanks;
};
constexpr CardLine salutationLine{10, 30}, nameLine{11, 30}, streetLine{12, 25}, cityLine{14, 25};
constexpr std::array<CardLine, 4> cardLines = {salutationLine, nameLine, streetLine, cityLine};
constexpr int barRow = 20, numberColumn = 23;
constexpr PlacedText barLabel{barRow, 8, "Adress - Nr.:"_cp, barText};
constexpr int keyRow = 23, keyColumn = 50;

// Each key label in 7 on 0, its word in 15 on 0 right behind it; in the order they are drawn.
constexpr std::array<PlacedText, 10> keyLegend = {{
    {23, 5, "< Taste >"_cp, normalText},
    {23, atCursor, "  Weiter"_cp, highlightedText},
    {24, 5, "< PgUp  >"_cp, normalText},
    {24, atCursor, "  Zurück"_cp, highlightedText},
    {23, 32, "<   D   >"_cp, normalText},
    {23, atCursor, "  Drucken"_cp, highlightedText},
    {24, 60, "<  ESC  >"_cp, normalText},
    {24, atCursor, "  Beenden "_cp, highlightedText},
    {23, 60, "<   S   >"_cp, normalText},
    {23, atCursor, "  Suchen "_cp, highlightedText},
}};

// In the colours in force (bright white until the first end note, light grey after it), then
// blanked in the bar's colours.
constexpr TimedNotice lastAddressNotice{
    .row = barRow,
    .column = 30,
    .text = " Letze Adresse "_cp,
    .seconds = 1,
    .blanks = 15,
    .blankColours = barText,
    .afterwards = normalText,
};

Key showDialog(Console& console, const Dialog& dialog) {
    drawFrame(console, dialog.x1, dialog.y1, dialog.x2, dialog.y2, " ");
    printTexts(console, dialog.texts);
    return console.readKey();
}

// The three dialogs; false when the border dialog was left with Esc.
bool chooseSettings(Console& console, LabelSettings& settings) {
    setColours(console, highlightedText);
    const Key size = showDialog(console, sizeDialog);
    if (size.size() == 1 && size[0] >= '1' && size[0] <= '5')
        settings.size = labelSizes[size[0] - '1'];

    const Key border = showDialog(console, borderDialog);
    if (border == escapeKey) return false;
    if (isLetterKey(border, 'R')) settings.frameStyle = FrameStyle::framed;
    if (isLetterKey(border, 'O')) settings.frameStyle = FrameStyle::plain;

    if (isLetterKey(showDialog(console, fontDialog), 'N')) settings.fontCode = nlqOn;
    return true;
}

void buildBrowserScreen(Console& console) {
    clearRows(console, 8, 22);
    setColours(console, normalText);
    drawFrame(console, cardLeft, cardTop, cardRight, cardBottom, " ");
    setColours(console, barText);
    console.locate(barRow, 2);
    console.printBlanks(78);
    printTexts(console, std::span(&barLabel, 1));
    printTexts(console, keyLegend, true);
}

void showCard(Console& console, const AddressFile& file) {
    auto line = [&](const CardLine& place, std::string_view text) {
        console.locate(place.row, cardColumn);
        console.printLine(text);
    };
    line(salutationLine, "Herrn/Frau/Firma"_cp);
    line(nameLine, file.trimmed(Field::firstName) + " " + file.field(Field::lastName));
    line(streetLine, file.field(Field::street));
    line(cityLine, file.field(Field::postCode) + " " + file.field(Field::city));
}

LabelAddress labelAddressOf(const AddressFile& file) {
    return {file.field(Field::firstName), file.field(Field::lastName), file.field(Field::street),
            file.field(Field::postCode), file.field(Field::city)};
}

// One address at a time; D prints the shown one. Returns on Esc.
void browseLabels(Context& context, AddressFile& file, const LabelSettings& settings) {
    Console& console = context.console;
    std::int64_t recordNumber = 0;
    buildBrowserScreen(console);
    for (;;) {
        ++recordNumber;
        if (recordNumber > file.recordCount()) {
            --recordNumber;  // the last address stays
            showTimedNotice(console, lastAddressNotice);
        }
        file.read(recordNumber);
        console.locate(barRow, numberColumn);
        console.printLine(Console::formatNumber(recordNumber));
        showCard(console, file);

        console.locate(keyRow, keyColumn);
        const Key key = console.readKey();
        if (key == escapeKey) {
            file.close();
            console.clear();
            return;
        }
        if (isLetterKey(key, 'S')) {
            searchByName(context, file, recordNumber);
            --recordNumber;
            setColours(console, normalText);
            console.clear();
            drawTitleFrame(console, redrawTitle);
            buildBrowserScreen(console);
            continue;
        }
        if (key == extendedKeyRead) recordNumber = std::max<std::int64_t>(recordNumber - 2, 0);
        if (isLetterKey(key, 'D')) printOneLabel(context.printer, settings, labelAddressOf(file));
        for (const CardLine& line : cardLines) {
            console.locate(line.row, cardColumn);
            console.printBlanks(line.blanks);
        }
    }
}

}  // namespace

void printLabels(Context& context) {
    Console& console = context.console;
    PrintJob job(context.printer);
    setColours(console, normalText);
    console.clear();
    drawTitleFrame(console, openingTitle);

    const std::string fileName = chooseAddressFileWithRecords(context);
    if (fileName.empty()) return;
    setColours(console, normalText);
    clearRows(console, 8, 18);

    LabelSettings settings;
    if (!chooseSettings(console, settings)) return;
    AddressFile file =
        AddressFile::open(context.files, fileName, Files::Access::readWriteElseReadOnly);
    browseLabels(context, file, settings);
}

}  // namespace kartolino
