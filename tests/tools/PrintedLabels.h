// Label runs as the program prints them: the bytes of its own label printing (printOneLabel
// through the printer channel), for the tests of what kartolino-pdf makes of them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "output/LabelOutput.h"
#include "platform/AddressRecord.h"
#include "platform/Cp437.h"
#include "platform/Printer.h"
#include "tests/support/Recorders.h"

namespace kartolino::test {

// A label's settings: size 1 to 5 (0: none), framed or plain, near-letter quality or draft.
struct LabelStyle {
    int size;
    bool framed;
    bool nlq;
};

inline LabelSettings settingsOf(const LabelStyle& style) {
    return {style.size == 0 ? noLabelSize : labelSizes[static_cast<std::size_t>(style.size - 1)],
            style.framed ? FrameStyle::framed : FrameStyle::plain,
            style.nlq ? nlqOn : std::string_view()};
}

inline std::string blankFilled(std::string text, Field field) {
    text.resize(static_cast<std::size_t>(placeOf(field).width), ' ');
    return text;
}

// "Kunde1", "Kunde2" ... (each label's own word), in Stuttgart, with the street given.
inline LabelAddress customer(int n, const std::string& street = "") {
    return {blankFilled("Erika", Field::firstName),
            blankFilled("Kunde" + std::to_string(n), Field::lastName),
            blankFilled(street.empty() ? "Hauptstr. " + std::to_string(n) : street, Field::street),
            blankFilled("7000", Field::postCode), blankFilled("Stuttgart", Field::city)};
}

// The bytes of labels printed one after another, each in its own style.
inline std::string printedLabels(const std::vector<std::pair<LabelStyle, LabelAddress>>& labels) {
    auto record = std::make_shared<PrinterRecord>();
    Printer printer(recordingPort(record));
    for (const auto& [style, address] : labels) printOneLabel(printer, settingsOf(style), address);
    printer.close();
    return record->bytes;
}

// `count` labels of one style for customers `first`, `first` + 1 ...
inline std::string printedLabels(const LabelStyle& style, int count, int first = 1) {
    std::vector<std::pair<LabelStyle, LabelAddress>> labels;
    for (int i = 0; i < count; ++i) labels.emplace_back(style, customer(first + i));
    return printedLabels(labels);
}

// Every size and style the label printing has: sizes 1 to 5 framed and plain, in near-letter
// quality and draft, and plain labels without a size.
inline std::vector<LabelStyle> everyLabelStyle() {
    std::vector<LabelStyle> styles;
    for (int size = 0; size <= 5; ++size)
        for (bool framed : {true, false})
            for (bool nlq : {true, false})
                if (size > 0 || !framed) styles.push_back({size, framed, nlq});
    return styles;
}

}  // namespace kartolino::test
