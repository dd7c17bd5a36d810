#include "output/LabelPrinting.h"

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
#include "records/OpenAddressFile.h"
#include "records/RecordBrowser.h"
#include "screen/ScreenKit.h"

namespace kartolino {

namespace {

constexpr std::string_view openingTitle =
    "-------------------------- Etiketten Druck ------------------------"_cp;

// The settings dialogs, all in 15 on 0, each over the one before.
struct Dialog {
    Rectangle frame;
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
constexpr Dialog sizeDialog{{30, 9, 65, 19}, sizeTexts};
constexpr Dialog borderDialog{{10, 11, 45, 17}, borderTexts};
constexpr Dialog fontDialog{{14, 17, 55, 20}, fontTexts};

// The address card above the browser's bar.
constexpr Rectangle cardFrame{10, 9, 45, 15};
constexpr int cardColumn = 12;
// The card's lines from the top, and how many blanks a step on writes over each before the next
// address is shown.
struct CardLine {
    int row, blanks;
};
constexpr CardLine salutationLine{10, 30}, nameLine{11, 30}, streetLine{12, 25}, cityLine{14, 25};
constexpr std::array<CardLine, 4> cardLines = {salutationLine, nameLine, streetLine, cityLine};

Key showDialog(Console& console, const Dialog& dialog) {
    drawFrame(console, dialog.frame, " ");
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

void drawCard(Console& console) {
    clearRows(console, 8, 22);
    setColours(console, normalText);
    drawFrame(console, cardFrame, " ");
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

void blankCard(Console& console) {
    for (const CardLine& line : cardLines) {
        console.locate(line.row, cardColumn);
        console.printBlanks(line.blanks);
    }
}

// The card and the number stand in the colours in force: bright white from the dialogs until
// the first end note, light grey after it.
constexpr RecordBrowser labelBrowser{
    .secondTitle = "----------------------- ETIKETTEN - DRUCK ------------------------"_cp,
    .record = {.draw = drawCard, .show = showCard, .blank = blankCard},
    .bar = {.row = 20, .labelColumn = 8, .numberColumn = 23},
    .ownKey = {'D', "Drucken"_cp},
    .legend = {.gap = "  ", .wordColours = highlightedText},
    .endNote = {.column = 30},
};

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
    // D prints the shown address's label and shows the next one.
    browseRecords(context, file, labelBrowser, [&](std::int64_t) {
        printOneLabel(context.printer, settings, labelAddressOf(file));
        return AfterOwnKey::nextRecord;
    });
}

}  // namespace kartolino
