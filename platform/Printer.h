// The printer channel: raw bytes to the line printer, with the print column counted the way
// the list and label layouts rely on.
#pragma once

#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace kartolino {

class Files;

// Where the bytes go. Writes fail with the printer's failure numbers (24, 25, 27, 57, 68).
class PrinterPort {
  public:
    virtual ~PrinterPort() = default;
    virtual void write(std::string_view bytes) = 0;
    virtual void close() = 0;  // a command's exit status is checked here
};

// The port that the environment variable KARTOLINO_PRINTER chooses: unset, the spool file
// LPT1.PRN of the directory (appended to); a path, a device or file written raw; "|command",
// a command line that reads the bytes on its standard input.
std::unique_ptr<PrinterPort> openPrinterPort(const char* setting, const Files& files);

class Printer {
  public:
    using PortOpener = std::function<std::unique_ptr<PrinterPort>()>;
    explicit Printer(PortOpener openPort) : openPort_(std::move(openPort)) {}

    // As on the console, counted on the printer's own column (0 at the start of a line) and
    // width 80: a text item that does not fit into the rest of the line is preceded by a line
    // end unless the column is 0; a byte that fills column 80 ends the line by itself.
    // The common case, a text that fits the line, is appended here without a call: a list of
    // a million addresses prints some seven million of them.
    void print(std::string_view bytes) {
        if (fitsTheLine(bytes.size()) && allCountAColumn(bytes)) {
            appendWithinTheLine(bytes);
            sendWholeLines();
        } else {
            printAcrossTheLine(bytes);
        }
    }
    void printLine(std::string_view bytes = {});
    void lineEnd();           // 13, 10
    void printBlanks(int n);  // n MOD 80, negative counts as 0
    // Blanks until the next byte stands in column n (1 to 80); on this line where it lies ahead.
    void goToColumn(int n) {
        if (n > column_ && n <= columns) {
            if (const int gap = n - 1 - column_; gap > 0)
                appendWithinTheLine(blanks.substr(0, static_cast<std::size_t>(gap)));
            sendWholeLines();
        } else {
            goToColumnAcross(n);
        }
    }
    void printNumber(long long n);
    int column() const noexcept { return column_; }

    // The port is opened by the first byte of a job, but bytes go to it in whole lines: the
    // first line of a job alone, and each write after it twice as many lines as the one before,
    // up to `mostLinesPerWrite`. The printer starts at once, and a long list goes out in blocks.
    static constexpr int mostLinesPerWrite = 1024;

    // Sends what is gathered, a line begun included. Called before the program waits for a
    // key while it prints (the sheet change, the next label), so that the paper holds
    // everything printed so far while the user looks at the screen.
    void flush();
    // Sends what is gathered and closes the port; the next write opens it again.
    void close();

    static constexpr int columns = 80;  // the printer's width

  private:
    static constexpr std::string_view blanks =
        "                                                                                ";
    static_assert(blanks.size() == columns);

    // Whether every byte counts a column (is 32 or more), eight bytes at a time. A word has a
    // byte below 32 exactly when subtracting 32 from each of its bytes borrows into the top bit
    // of a byte whose own top bit is clear.
    static bool allCountAColumn(std::string_view bytes) noexcept {
        constexpr std::uint64_t ones = 0x0101010101010101, tops = 0x8080808080808080;
        auto hasControlByte = [](const char* at) {
            std::uint64_t word;
            std::memcpy(&word, at, sizeof word);
            return ((word - 32 * ones) & ~word & tops) != 0;
        };
        if (bytes.size() < 8) {
            for (char c : bytes)
                if (static_cast<unsigned char>(c) < 32) return false;
            return true;
        }
        for (std::size_t at = 0; at + 8 < bytes.size(); at += 8)
            if (hasControlByte(bytes.data() + at)) return false;
        return !hasControlByte(bytes.data() + bytes.size() - 8);  // the last eight, overlapping
    }
    void printAcrossTheLine(std::string_view bytes);
    void goToColumnAcross(int n);
    void send(unsigned char byte);
    void sendBlanks(int n);
    // At least one byte, and all of them before column 80.
    bool fitsTheLine(std::size_t bytes) const noexcept {
        return bytes != 0 && bytes < static_cast<std::size_t>(columns - column_);
    }
    void appendWithinTheLine(std::string_view bytes) {
        pending_.append(bytes);
        column_ += static_cast<int>(bytes.size());
        lineFeedSent_ = false;
    }
    void put(unsigned char byte);
    // At the end of each operation, so that a failure ends the operation that met it.
    void sendWholeLines() {
        if (!port_ || linesPending_ >= linesPerWrite_) sendDue();
    }
    void sendDue();
    void openPort();
    void write(std::size_t count);
    void dropPending() noexcept;
    void closeQuietly() noexcept;

    PortOpener openPort_;
    std::unique_ptr<PrinterPort> port_;
    std::string pending_;         // not yet at the port
    std::size_t wholeLines_ = 0;  // bytes of pending_ up to and with its last line feed
    int linesPending_ = 0;
    int linesPerWrite_ = 1;
    int column_ = 0;
    bool lineFeedSent_ = false;  // a CR was just followed by its LF
};

// One print job: the printer is closed when the job ends, however it ends, so that a spool file
// is complete and a "|command" printer gets the end of its input. A close that fails while a
// failure (or the program's end) is already on its way is dropped, since a second exception
// would end the program on the spot; otherwise the close's failure goes on to the error trap.
class PrintJob {
  public:
    explicit PrintJob(Printer& printer) noexcept : printer_(printer) {}
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;
    ~PrintJob() noexcept(false) {
        if (std::uncaught_exceptions() == unwinding_) {
            printer_.close();
            return;
        }
        try {
            printer_.close();
        } catch (...) {
        }
    }

  private:
    Printer& printer_;
    int unwinding_ = std::uncaught_exceptions();
};

}  // namespace kartolino
