// Labels, two ways. Directly: one label of a random size, style and print quality for an
// address of random bytes; it has the number of lines its size gives (one more for a name or
// street too long for its frame), uses no control codes but its own, and ends with near-letter
// quality off; no style sends nothing, a frame without a size fails with 5 and sends nothing.
// Through the screens: the settings dialogs and the label browser on an address file of random
// bytes, driven by random keys, with a printer that may fail at a random write; only that
// failure or a frame without a size may reach the error trap, the printer is closed however it
// ends, and the file keeps every byte.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/AddressFileCase.h"
#include "fuzz/Fuzz.h"
#include "fuzz/PrinterBytes.h"
#include "output/LabelOutput.h"
#include "output/LabelPrinting.h"
#include "platform/Failure.h"
#include "records/AddressFile.h"
#include "support/Recorders.h"

namespace {

using namespace kartolino;

// A field of the record: its bytes, blank-filled to the width.
std::string field(fuzz::Input& input, std::size_t width) {
    std::string text = input.bytes(input.below(static_cast<unsigned>(width) + 1));
    text.resize(width, ' ');
    return text;
}

void oneLabel(fuzz::Input& input) {
    LabelSettings settings;
    const unsigned size = input.below(labelSizes.size() + 1);
    if (size < labelSizes.size()) settings.size = labelSizes[size];
    settings.frameStyle = static_cast<FrameStyle>(input.below(3));
    if (input.byte() & 1) settings.fontCode = nlqOn;
    LabelAddress address;
    address.firstName = field(input, 15);
    address.lastName = field(input, 15);
    address.street = field(input, 30);
    address.postCode = field(input, 4);
    address.city = field(input, 15);

    auto printed = std::make_shared<test::PrinterRecord>();
    Printer printer(test::recordingPort(printed));
    try {
        printOneLabel(printer, settings, address);
        printer.close();
    } catch (const Failure& f) {
        FUZZ_CHECK(f.number() == failure::badArgument);
        FUZZ_CHECK(settings.frameStyle == FrameStyle::framed && settings.size.borderColumn == 0);
        FUZZ_CHECK(printed->bytes.empty());
        return;
    }
    FUZZ_CHECK(!(settings.frameStyle == FrameStyle::framed && settings.size.borderColumn == 0));
    const std::string& bytes = printed->bytes;
    if (settings.frameStyle == FrameStyle::none) {
        FUZZ_CHECK(bytes.empty());
        return;
    }
    fuzz::columnAfter(bytes);
    FUZZ_CHECK(bytes.ends_with(std::string(nlqOff) + "\r\n"));

    // With fields of printable bytes only, the codes and the lines are the label's own.
    const std::string fields =
        address.firstName + address.lastName + address.street + address.postCode + address.city;
    if (std::any_of(fields.begin(), fields.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
        return;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b >= 0x20 || b == '\r' || b == '\n' || b == 0x0F || b == 0x12) continue;
        FUZZ_CHECK(b == 0x1B);
        const std::string_view code = std::string_view(bytes).substr(i, 3);
        FUZZ_CHECK(code == nlqOn || code == nlqOff);
        i += 2;
    }
    const LabelSize& s = settings.size;
    int lines = s.topLines + s.bottomLines + 6;
    if (settings.frameStyle == FrameStyle::framed) {
        lines = std::max(lines, 8);
        // A text past the column before the right border puts the border on a line of its own.
        const std::string name =
            trimTrailingBlanks(address.firstName) + " " + trimTrailingBlanks(address.lastName);
        const std::string street = trimTrailingBlanks(address.street);
        for (const std::string* text : {&name, &street})
            if (2 + static_cast<int>(text->size()) > s.borderColumn - 1) ++lines;
    }
    FUZZ_CHECK(std::count(bytes.begin(), bytes.end(), '\r') == lines);
}

void labelScreens(fuzz::Input& input) {
    fuzz::AddressFileCase file(input);
    auto& printed = *file.rig.printed;
    printed.failingWrite = input.byte();  // 0: none
    printed.failureNumber =
        input.byte() & 1 ? failure::printerNotReady : failure::printerOutOfPaper;
    fuzz::typeScript(file.rig.terminal, input.rest());

    try {
        file.rig.run([&] { printLabels(file.rig.context); });
    } catch (const ProgramExit& exit) {
        FUZZ_CHECK(exit.status == 130);  // Ctrl+C
    } catch (const Failure& f) {
        if (fuzz::tracing()) std::fprintf(stderr, "failure %d\n", f.number());
        FUZZ_CHECK((printed.failingWrite != 0 && f.number() == printed.failureNumber) ||
                   f.number() == failure::badArgument);
    }
    FUZZ_CHECK(!printed.open);
    if (fuzz::tracing())
        std::fprintf(stderr, "%zu bytes printed, %d writes, printer %s\n", printed.bytes.size(),
                     printed.writes, printed.open ? "open" : "closed");
    fuzz::columnAfter(printed.bytes);
    file.checkAfterwards(false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kartolino::fuzz::Input input(data, size);
    if (input.byte() & 1)
        labelScreens(input);
    else
        oneLabel(input);
    return 0;
}
