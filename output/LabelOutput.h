// One address label on the printer: five fixed sizes, framed with double-line box characters or
// plain, in near-letter quality or normal print. A label is a fixed number of printer lines, so
// that on continuous label stock each label advances the paper by exactly one label.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/LabelSizes.h"
#include "platform/Printer.h"

namespace kartolino {

enum class FrameStyle { none = 0, framed = 1, plain = 2 };

struct LabelSettings {
    LabelSize size = noLabelSize;
    FrameStyle frameStyle = FrameStyle::none;
    std::string_view fontCode;  // empty (normal print) or nlqOn, sent at the start of each label
};

// The fields of an address that a label shows, blank-filled as the record holds them.
struct LabelAddress {
    std::string firstName, lastName, street, postCode, city;
};

// Sends one label, the whole of it at the port on return; nothing with frame style none. A
// framed label without a size fails with 5 before any byte is sent. Every label ends with
// near-letter quality switched off.
void printOneLabel(Printer& printer, const LabelSettings& settings, const LabelAddress& address);

}  // namespace kartolino
