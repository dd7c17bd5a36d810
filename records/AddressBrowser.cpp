#include "records/AddressBrowser.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Console.h"
#include "platform/Cp437.h"
#include "platform/Failure.h"
#include "records/AddressFile.h"
#include "records/FileNameMemory.h"
#include "records/OpenAddressFile.h"
#include "records/RecordBrowser.h"
#include "records/RecordForm.h"
#include "screen/ScreenKit.h"

namespace kartolino {

namespace {

constexpr std::string_view openingTitle =
    "---------------Suchen & Ändern der Personen - Daten----------------"_cp;

// The change mode's legend: each key in 15 on 0, its word in 7 on 0.
constexpr std::array<PlacedText, 4> changeLegend = {{
    {22, 5, "< CR >"_cp, highlightedText},
    {22, atCursor, "  Abbrechen"_cp, normalText},
    {22, 45, "< 0 > + < CR >"_cp, highlightedText},
    {22, atCursor, "  Feld löschen "_cp, normalText},
}};

// Types one field of the change mode and stores what is taken in the record buffer: "0"
// empties the field.
Typed changeField(Console& console, AddressFile& file, const FieldSpec& place) {
    std::string text;
    const Typed typed = typeField(console, place, text);
    if (typed == Typed::accepted) file.setField(place.field, text == "0" ? " " : text);
    return typed;
}

constexpr std::size_t firstRemark = static_cast<std::size_t>(Field::remark1) - 1;

// Fields 1 to 8 start over at the first name after a refused text (the fields taken before
// stay changed in the buffer); a refused remark is asked again. An empty answer ends it.
void changeFields(Console& console, AddressFile& file) {
    for (std::size_t f = 0; f < firstRemark;) {
        const Typed typed = changeField(console, file, fieldLayout[f]);
        if (typed == Typed::empty) return;
        f = typed == Typed::tooLong ? 0 : f + 1;
    }
    for (std::size_t f = firstRemark; f < fieldLayout.size();) {
        const Typed typed = changeField(console, file, fieldLayout[f]);
        if (typed == Typed::empty) return;
        if (typed == Typed::accepted) ++f;
    }
}

// The change mode: the shown record is typed over field by field and written back under its
// own number, however the typing ends.
void changeRecord(Console& console, AddressFile& file, std::int64_t shownRecord) {
    // A file that may not be written fails at once, as its write would, before anything is
    // typed in vain.
    if (file.isReadOnly()) throw Failure(failure::writeProtected);
    clearRows(console, 20, 24);
    console.locate(22, 2);
    console.printBlanks(78);
    printTexts(console, changeLegend, true);

    changeFields(console, file);
    file.write(shownRecord);
    console.showCursor(false);
}

constexpr RecordBrowser browser{
    .secondTitle = "-------------------Ausgabe der Personen - Daten--------------------"_cp,
    .record = {.draw = showRecordForm, .show = showRecordValues, .colours = barText},
    .bar = {.row = 21, .labelColumn = 50, .numberColumn = 64, .numberColours = normalText},
    .ownKey = {'A', "Ändern"_cp},
    .legend = {.gap = "   ", .wordColours = normalText},
    .endNote = {.column = 25, .colours = normalText, .lineEnd = true},
};

}  // namespace

void browseAddresses(Context& context) {
    Console& console = context.console;
    console.clear();
    drawTitleFrame(console, openingTitle);

    const std::string fileName = chooseAddressFileWithRecords(context);
    if (fileName.empty()) return;
    setColours(console, normalText);
    AddressFile file =
        AddressFile::open(context.files, fileName, Files::Access::readWriteElseReadOnly);
    browseRecords(context, file, browser, [&](std::int64_t shownRecord) {
        changeRecord(console, file, shownRecord);
        return AfterOwnKey::sameRecordAgain;
    });
}

}  // namespace kartolino
