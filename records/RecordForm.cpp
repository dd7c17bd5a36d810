#include "records/RecordForm.h"

#include "screen/ScreenKit.h"

#include <string>

namespace kartolino {

namespace {

constexpr int formTop = 8, formBottom = 18;

void blankValue(Console& console, const FieldSpec& place) {
    console.locate(place.valueRow, place.valueColumn);
    console.printBlanks(place.inputWidth);
}

void printCaption(Console& console, const FieldSpec& place) {
    console.locate(place.captionRow, place.captionColumn);
    console.printLine(place.caption);
}

}  // namespace

void showRecordForm(Console& console) {
    // Row 19 lies outside the cleared rows: its caption is printed over what stands there.
    clearRows(console, formTop, formBottom);
    for (const FieldSpec& place : fieldLayout) {
        printCaption(console, place);
        if (place.field == Field::fax) {
            console.locate(separatorRow, separatorColumn);
            console.printLine(std::string(separatorLength, "═"_cp.front()));
        }
    }
}

void blankRecordValues(Console& console) {
    for (const FieldSpec& place : fieldLayout) blankValue(console, place);
}

void showRecordValues(Console& console, const AddressFile& file) {
    setColours(console, barText);
    blankRecordValues(console);
    // The stored text with its filling blanks: a remark shows as a band of 60 columns.
    for (const FieldSpec& place : fieldLayout) {
        console.locate(place.valueRow, place.valueColumn);
        console.printLine(file.field(place.field));
    }
}

Typed typeField(Console& console, const FieldSpec& place, std::string& text) {
    blankValue(console, place);
    console.locate(place.valueRow, place.valueColumn);
    text = console.readLine();
    blankValue(console, place);
    console.locate(place.valueRow, place.valueColumn);
    console.printLine(text);
    if (text.empty()) return Typed::empty;
    if (text.size() > static_cast<std::size_t>(place.inputWidth)) {
        console.beep();
        showInputTooLong(console);
        return Typed::tooLong;
    }
    return Typed::accepted;
}

}  // namespace kartolino
