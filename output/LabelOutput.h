// One address label on the printer: five fixed sizes, framed with double-line box characters or
// plain, in near-letter quality or normal print. A label is a fixed number of printer lines, so
// that on continuous label stock each label advances the paper by exactly one label.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/Printer.h"

namespace kartolino {

// A label size: its line in the size dialog, the print column of a framed label's right border
// (a framed label spans columns 1 to borderColumn), the lines above the salutation and, one
// less than, the lines below the post code line.
struct LabelSize {
    std::string_view legend;
    int borderColumn;
    int topLines;
    int bottomLines;
};

// Sizes 1 to 5, chosen with the keys "1" to "5". The one table that the size dialog shows and
// the printing reads.
inline constexpr std::array<LabelSize, 5> labelSizes = {{
    {"< 1 >  Format :  105   x 42,0", 40, 2, 2},
    {"< 2 >  Format :   70   x 42,0", 26, 1, 2},
    {"< 3 >  Format :   88,9 x 35,7", 34, 1, 2},
    {"< 4 >  Format :   88,9 x 23,0", 34, 0, 0},
    {"< 5 >  Format :   71,5 x 69,6", 27, 5, 7},
}};
// Any other key in the size dialog: a plain label of six lines; a framed one cannot be printed.
inline constexpr LabelSize noLabelSize{{}, 0, 0, 0};

// The Epson ESC/P codes labels use, and the only control codes they send.
inline constexpr std::string_view nlqOn{"\x1bx\x01", 3};    // ESC "x" 1: near-letter quality
inline constexpr std::string_view nlqOff{"\x1bx\x00", 3};   // ESC "x" 0: normal print
inline constexpr std::string_view condensedOn{"\x0f", 1};   // SI
inline constexpr std::string_view condensedOff{"\x12", 1};  // DC2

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
