#include "records/AddressEntry.h"

#include <array>
#include <cstdint>
#include <string>

#include "platform/Console.h"
#include "platform/Cp437.h"
#include "records/AddressFile.h"
#include "records/FileNameMemory.h"
#include "records/OpenAddressFile.h"
#include "records/RecordForm.h"
#include "screen/ScreenKit.h"

namespace kartolino {

namespace {

constexpr Rectangle titleFrame{5, 2, 73, 4};
constexpr int noticeRow = 16, noticeColumn = 14;
constexpr int barRow = 22;
constexpr int numberRow = 20, numberColumn = 50;
constexpr Colours firstNameColours{0, 15};

// What the user typed for the address being entered, one text per field. It is filled anew for
// every address, so a file of any length takes a new address the same way.
using TypedAddress = std::array<std::string, fieldLayout.size()>;

void showEndHint(Console& console) {
    setColours(console, barText);
    console.locate(barRow, 1);
    console.printBlanks(19);
    console.print("Eingabe beenden mit  < CR >"_cp);
    console.goToColumn(80);  // the bar runs up to column 79
}

void clearBar(Console& console) {
    setColours(console, barText);
    console.locate(barRow, 1);
    console.printBlanks(79);
}

void showRecordNumber(Console& console, std::int64_t number) {
    setColours(console, normalText);
    console.locate(numberRow, numberColumn);
    console.print("Adress - Nr.:  "_cp);
    setColours(console, barText);
    console.printLine(Console::formatNumber(number));
}

// One address from the first name to the last remark, stored as record `number` once complete.
// An empty first name ends the entry; a field that is too long gives the address up.
Typed typeAddress(Console& console, AddressFile& file, std::int64_t number) {
    showEndHint(console);
    showRecordNumber(console, number);

    // Background 15 shows as 7: the first name is typed black on light grey like the rest.
    setColours(console, firstNameColours);
    console.locate(specOf(Field::firstName).valueRow, specOf(Field::firstName).valueColumn);
    console.showCursor(true);
    console.setCursorShape(7, 8);

    TypedAddress typed;
    auto typeInto = [&](const FieldSpec& place) {
        return typeField(console, place, typed[static_cast<int>(place.field) - 1]);
    };
    for (const FieldSpec& place : fieldLayout) {
        if (place.field >= Field::remark1) break;
        const bool firstName = place.field == Field::firstName;
        const Typed field = typeInto(place);
        if (field == Typed::tooLong || (firstName && field == Typed::empty)) return field;
        if (firstName) clearBar(console);
    }
    // A remark that is too long is asked again; the fields before it stay.
    for (Field field : {Field::remark1, Field::remark2, Field::remark3}) {
        Typed remark;
        do remark = typeInto(specOf(field));
        while (remark == Typed::tooLong);
    }

    for (const FieldSpec& place : fieldLayout)
        file.setField(place.field, typed[static_cast<int>(place.field) - 1]);
    file.write(number);  // on disk before the next address can be typed
    return Typed::accepted;
}

void clearValues(Console& console) {
    setColours(console, normalText);
    blankRecordValues(console);
}

}  // namespace

void enterAddresses(Context& context) {
    Console& console = context.console;
    console.clear();
    drawFrame(console, titleFrame, " ");
    console.locate(titleFrame.y1 + 1, titleFrame.x1 + 1);
    console.printLine("------------------Eingabe der Personen - Daten---------------------"_cp);

    // The file stays open, and so locked against a second copy of the program, while addresses
    // are typed.
    auto [choice, file] = chooseAndOpenAddressFile(context);
    if (!file.isOpen()) return;

    // The file choice left the colours at 0 on 7.
    console.locate(noticeRow, noticeColumn);
    if (file.recordCount() >= 1) {
        console.print("Datei bereits vorhanden..."_cp);
        console.printLine(choice.fileName);
        console.locate(barRow, 5);
        console.printBlanks(72);
        console.locate(barRow, 23);
        console.printLine("Weiter mit einer Taste....           "_cp);
        console.readKey();
    } else {
        console.print("Datei wird eröffnet..."_cp);
        console.printLine(choice.fileName);
        pauseSeconds(console, 2);
    }
    setColours(console, normalText);

    for (;;) {
        // Record start; a value that was too long comes back here, in the colours in force, and
        // the address gets the same number again since nothing was stored.
        showRecordForm(console);
        std::int64_t number = file.recordCount();
        Typed address;
        while ((address = typeAddress(console, file, ++number)) == Typed::accepted)
            clearValues(console);
        if (address == Typed::empty) break;
    }
    file.close();
    choice.memory.close();
}

}  // namespace kartolino
