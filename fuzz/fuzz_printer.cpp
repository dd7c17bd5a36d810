// The printer channel fed random operations (texts of random bytes, line ends, blanks, columns,
// numbers, closes) through a recording port that now and then fails a write. Read back, the
// bytes keep the printer's rules: no line holds more than 80 printable bytes, every carriage
// return brings its line feed, a line end is exactly 13, 10, a text that does not fit the rest
// of the line starts on a new one, and the column the printer counts is the column of the
// bytes it sent. Only whole lines go to the port until the printer is flushed, which follows
// every operation here. A failed write is reported with the port's number and drops its bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/Fuzz.h"
#include "fuzz/PrinterBytes.h"
#include "platform/Failure.h"
#include "platform/Printer.h"
#include "support/Recorders.h"

namespace {
constexpr int width = kartolino::fuzz::printerWidth;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kartolino;
    fuzz::Input input(data, size);
    auto record = std::make_shared<test::PrinterRecord>();
    Printer printer(test::recordingPort(record));
    constexpr int failures[] = {failure::printerNotReady, failure::printerWriteFault,
                                failure::printerOutOfPaper, failure::deviceIoError,
                                failure::noPrinterPort};

    int column = 0;  // as read back from the bytes
    for (int step = 0; step < 64 && !input.empty(); ++step) {
        const std::size_t sent = record->bytes.size();
        const int columnBefore = printer.column();
        const unsigned operation = input.below(8);
        std::string text;
        int n = 0;
        try {
            switch (operation) {
                case 0:
                    text = input.counted(120);
                    printer.print(text);
                    break;
                case 1:
                    printer.printLine(input.counted(120));
                    break;
                case 2:
                    printer.lineEnd();
                    break;
                case 3:
                    n = static_cast<std::int16_t>(input.word());
                    printer.printBlanks(n);
                    break;
                case 4:
                    n = static_cast<std::int16_t>(input.word());
                    printer.goToColumn(n);
                    break;
                case 5: {
                    std::uint64_t number = 0;
                    for (int i = 0; i < 4; ++i) number = number << 16 | input.word();
                    printer.printNumber(static_cast<long long>(number));
                    break;
                }
                case 6:
                    printer.close();
                    FUZZ_CHECK(!record->open);
                    break;
                default:
                    record->failingWrite = record->writes + 1 + static_cast<int>(input.below(3));
                    record->failureNumber = failures[input.below(std::size(failures))];
                    break;
            }
            // Unless flushed, only whole lines reach the port; then the rest of the operation.
            FUZZ_CHECK(record->bytes.size() == sent || record->bytes.back() == '\n');
            printer.flush();
        } catch (const Failure& f) {
            FUZZ_CHECK(f.number() == record->failureNumber);
            // The failed write's bytes are dropped; whole lines may have gone before it.
            FUZZ_CHECK(record->bytes.size() == sent || record->bytes.back() == '\n');
            column = printer.column();  // what the paper got is no longer known
            continue;
        }
        const std::string_view added = std::string_view(record->bytes).substr(sent);
        column = fuzz::columnAfter(added, column);
        FUZZ_CHECK(column == printer.column());
        if (operation == 0 && columnBefore != 0 &&
            text.size() > static_cast<std::size_t>(width - columnBefore))
            FUZZ_CHECK(added.substr(0, 2) == "\r\n");
        if (operation == 2) FUZZ_CHECK(added == "\r\n");
        if (operation == 3) {
            const auto blanks = std::count(added.begin(), added.end(), ' ');
            FUZZ_CHECK(blanks == std::max(n, 0) % width);
        }
        if (operation == 4) FUZZ_CHECK(printer.column() == std::clamp(n, 1, width) - 1);
    }
    return 0;
}
