#include "records/RecordForm.h"

#include <string>

namespace kartolino {

namespace {

constexpr int formTop = 8, formBottom = 18;

void printCaption(Console& console, const FieldSpec& spec) {
    console.locate(spec.captionRow, spec.captionColumn);
    console.printLine(spec.caption);
}

}  // namespace

void showRecordForm(Console& console) {
    // Row 19 lies outside the cleared rows: its caption is printed over what stands there.
    console.setTextWindow(formTop, formBottom);
    console.clear();
    console.resetTextWindow();
    for (const FieldSpec& spec : fieldLayout) {
        printCaption(console, spec);
        if (spec.field == Field::fax) {
            console.locate(separatorRow, separatorColumn);
            console.printLine(std::string(separatorLength, "═"_cp.front()));
        }
    }
}

void showRecordValues(Console& console, const AddressFile& file) {
    console.setColours(0, 7);
    for (const FieldSpec& spec : fieldLayout) {
        console.locate(spec.valueRow, spec.valueColumn);
        console.printBlanks(spec.inputWidth);
    }
    // The stored text with its filling blanks: a remark shows as a band of 60 columns.
    for (const FieldSpec& spec : fieldLayout) {
        console.locate(spec.valueRow, spec.valueColumn);
        console.printLine(file.field(spec.field));
    }
}

}  // namespace kartolino
