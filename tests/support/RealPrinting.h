// What the program's own list and label printing send, caught by the recording printer port:
// the printer bytes that the tests and the benchmarks of the PDF tool print from.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "output/LabelOutput.h"
#include "output/ListPrinting.h"
#include "platform/Printer.h"
#include "records/AddressFile.h"
#include "records/AddressFileRig.h"
#include "support/ContextRig.h"
#include "support/ExpectedPrint.h"
#include "support/Recorders.h"

namespace kartolino::test {

inline std::string recordOf(const TypedAddress& a) {
    return addressRecord({a.firstName, a.lastName, a.street, a.postCode, a.city});
}

// The fields as the record holds them, for a label.
inline LabelAddress labelAddressOf(const TypedAddress& a) {
    return {filled(a.firstName, 15), filled(a.lastName, 15), filled(a.street, 30),
            filled(a.postCode, 4), filled(a.city, 15)};
}

// "Max1", "Max2" ... Müller in Stuttgart; with `longStreets` every fifth has a street too long
// for its column of the list.
inline std::vector<TypedAddress> numberedAddresses(int n, bool longStreets = false) {
    std::vector<TypedAddress> out;
    for (int i = 1; i <= n; ++i) {
        const std::string number = std::to_string(i);
        out.push_back({"Max" + number, "Müller",
                       longStreets && i % 5 == 0 ? "Sehr lange Straße mit Nummer " + number
                                                 : "Hauptstr. " + number,
                       "7000", "Stuttgart"});
    }
    return out;
}

// The list of the addresses as printAddressList prints it from the file KUNDEN, on continuous
// paper or on single sheets (a key at each sheet change), on the headless terminal's date.
inline std::string printedList(const std::vector<TypedAddress>& addresses, bool continuous) {
    ContextRig rig;
    std::string records;
    for (const TypedAddress& a : addresses) records += recordOf(a);
    rig.writeFile("KUNDEN.ETT", records);
    AddressFile file = AddressFile::open(rig.files, "KUNDEN.ETT");
    const auto sheetChanges = addresses.size() / static_cast<std::size_t>(linesPerPage);
    rig.terminal.type(continuous ? "E" : "B" + std::string(sheetChanges, ' '));
    printAddressList(rig.context, file, "KUNDEN");
    return rig.printed->bytes;
}

// One label as printOneLabel prints it.
inline std::string printedLabel(const LabelSize& size, FrameStyle style, bool nlq,
                                const TypedAddress& address) {
    auto record = std::make_shared<PrinterRecord>();
    Printer printer(recordingPort(record));
    printOneLabel(printer, {size, style, nlq ? nlqOn : std::string_view{}},
                  labelAddressOf(address));
    printer.close();
    return record->bytes;
}

}  // namespace kartolino::test
