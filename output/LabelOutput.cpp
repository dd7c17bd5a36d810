#include "output/LabelOutput.h"

#include <string>

#include "platform/Cp437.h"
#include "platform/Failure.h"
#include "records/AddressFile.h"

namespace kartolino {

namespace {

constexpr std::string_view leftBorder = "║ "_cp;
constexpr std::string_view rightBorder = "║"_cp;
// "Herrn/Frau/Firma " counts 17 columns but prints condensed in the room of about 10 normal
// ones: 7 blanks more bring the salutation line's border level with the others on paper.
constexpr std::string_view salutationRightBorder = "       ║"_cp;

// A line of a framed label: the left border, the text, blanks up to the border column and the
// right border. A text that ends past the column before the border puts the right border on
// a line of its own (the channel ends the line before the blanks).
void printFramedLine(Printer& printer, int borderColumn, std::string_view text = {}) {
    printer.print(leftBorder);
    printer.print(text);
    printer.goToColumn(borderColumn);
    printer.print(rightBorder);
    printer.lineEnd();
}

void printHorizontalBorder(Printer& printer, std::string_view left, int borderColumn,
                           std::string_view right) {
    printer.print(left);
    printer.print(std::string(borderColumn - 2, "═"_cp.front()));
    printer.print(right);
    printer.lineEnd();
}

std::string nameLine(const LabelAddress& address) {
    return trimTrailingBlanks(address.firstName) + " " + trimTrailingBlanks(address.lastName);
}

std::string cityLine(const LabelAddress& address) {
    return address.postCode + " " + address.city;
}

void printFramedLabel(Printer& printer, const LabelSettings& settings,
                      const LabelAddress& address) {
    const int w = settings.size.borderColumn;
    printer.print(settings.fontCode);
    printHorizontalBorder(printer, "╔"_cp, w, "╗"_cp);
    for (int i = 1; i < settings.size.topLines; ++i) printFramedLine(printer, w);

    printer.print(leftBorder);
    printer.print(condensedOn);
    printer.print("Herrn/Frau/Firma "_cp);
    printer.print(condensedOff);
    printer.goToColumn(w);
    printer.print(salutationRightBorder);
    printer.lineEnd();

    printFramedLine(printer, w, nameLine(address));
    printFramedLine(printer, w, trimTrailingBlanks(address.street));
    printFramedLine(printer, w);
    printFramedLine(printer, w, cityLine(address));
    for (int i = 1; i < settings.size.bottomLines; ++i) printFramedLine(printer, w);
    printHorizontalBorder(printer, "╚"_cp, w, "╝"_cp);
    printer.printLine(nlqOff);
}

void printPlainLabel(Printer& printer, const LabelSettings& settings, const LabelAddress& address) {
    for (int i = 0; i < settings.size.topLines; ++i) printer.printLine(settings.fontCode);
    if (settings.size.topLines == 0) printer.print(settings.fontCode);
    printer.print(condensedOn);
    printer.print("    Herrn/Frau/Firma"_cp);
    printer.printLine(condensedOff);
    printer.printLine("  " + nameLine(address));
    printer.printLine("  " + address.street);
    printer.lineEnd();
    printer.printLine("  " + cityLine(address));
    for (int i = 0; i <= settings.size.bottomLines; ++i) printer.printLine(nlqOff);
}

}  // namespace

void printOneLabel(Printer& printer, const LabelSettings& settings, const LabelAddress& address) {
    switch (settings.frameStyle) {
        case FrameStyle::none:
            return;
        case FrameStyle::framed:
            // Without a size the borders would need a negative number of "═": refused before
            // anything reaches the paper, so no stray character and no near-letter quality
            // stays behind on the printer.
            if (settings.size.borderColumn < 2) throw Failure(failure::badArgument);
            printFramedLabel(printer, settings, address);
            break;
        case FrameStyle::plain:
            printPlainLabel(printer, settings, address);
            break;
    }
    printer.flush();  // the whole label is on the paper while the browser waits for a key
}

}  // namespace kartolino
