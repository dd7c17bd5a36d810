// A printer port and a command shell that record what the program hands them, for the tests of
// printing screens and utilities. Either can be made to fail with a chosen failure number.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Console.h"
#include "platform/Failure.h"
#include "platform/Printer.h"
#include "platform/Shell.h"

namespace kartolino::test {

// What the printer received, across every opening of the port.
struct PrinterRecord {
    std::string bytes;
    int opens = 0;
    int closes = 0;
    bool open = false;  // the port is open now
    // The write that fails (counted from 1 over all writes), with which number; 0: none.
    int failingWrite = 0;
    int failureNumber = failure::printerNotReady;
    int writes = 0;
    std::vector<std::size_t> writeEnds;  // where in `bytes` each write that went through ended
    // Fails the opening itself (as a missing port does) when not 0.
    int openFailure = 0;
};

class RecordingPrinterPort : public PrinterPort {
  public:
    explicit RecordingPrinterPort(std::shared_ptr<PrinterRecord> record)
        : record_(std::move(record)) {
        record_->open = true;
        ++record_->opens;
    }
    void write(std::string_view bytes) override {
        if (++record_->writes == record_->failingWrite) throw Failure(record_->failureNumber);
        record_->bytes.append(bytes);
        record_->writeEnds.push_back(record_->bytes.size());
    }
    void close() override {
        record_->open = false;
        ++record_->closes;
    }

  private:
    std::shared_ptr<PrinterRecord> record_;
};

// The opener for a `Printer` whose bytes go to `record`.
inline Printer::PortOpener recordingPort(std::shared_ptr<PrinterRecord> record) {
    return [record]() -> std::unique_ptr<PrinterPort> {
        if (record->openFailure != 0) throw Failure(record->openFailure);
        return std::make_unique<RecordingPrinterPort>(record);
    };
}

// Records every command line; `output` (if set) is what the command writes to the console, and
// `failureNumber` (if not 0) makes the start fail.
class RecordingShell : public Shell {
  public:
    void runShellCommand(Console& console, std::string_view commandLine) override {
        commandLines.emplace_back(commandLine);
        if (failureNumber != 0) throw Failure(failureNumber);
        if (output) output(console, commandLine);
    }

    std::vector<std::string> commandLines;
    int failureNumber = 0;
    std::function<void(Console&, std::string_view)> output;
};

}  // namespace kartolino::test
