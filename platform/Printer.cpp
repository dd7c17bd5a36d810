#include "platform/Printer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/Console.h"
#include "platform/Failure.h"

namespace kartolino {

namespace {

constexpr unsigned char carriageReturn = 13;
constexpr unsigned char lineFeed = 10;
constexpr unsigned char backspace = 8;

}  // namespace

void Printer::put(unsigned char byte) {
    pending_.push_back(static_cast<char>(byte));
    if (byte == lineFeed) {
        wholeLines_ = pending_.size();
        ++linesPending_;
    }
}

void Printer::send(unsigned char byte) {
    put(byte);
    lineFeedSent_ = false;
    if (byte == carriageReturn) {
        column_ = 0;
        put(lineFeed);
        lineFeedSent_ = true;
    } else if (byte == backspace) {
        column_ = std::max(column_ - 1, 0);
    } else if (byte >= 32) {
        ++column_;
        if (column_ >= columns) {
            put(carriageReturn);
            put(lineFeed);
            column_ = 0;
        }
    }
}

// What is due at the end of an operation: the port opened by the first byte, so that a
// missing printer is reported where it was before any gathering (at the first thing printed),
// and the whole lines sent once there are enough of them.
void Printer::sendDue() {
    if (pending_.empty()) return;
    if (!port_) openPort();
    if (linesPending_ >= linesPerWrite_) write(wholeLines_);
}

void Printer::flush() {
    if (pending_.empty()) return;
    if (!port_) openPort();
    write(pending_.size());
}

void Printer::openPort() {
    try {
        port_ = openPort_ ? openPort_() : nullptr;
        if (!port_) throw Failure(failure::noPrinterPort);
    } catch (...) {
        dropPending();
        throw;
    }
}

// Sends the first `count` bytes gathered. What a failing port did not take is dropped, so that
// the next operation does not print it again, and the port is opened afresh at the next write:
// a restarted printer or command. When the program is asked to end, the job closes the port.
void Printer::write(std::size_t count) {
    try {
        port_->write(std::string_view(pending_).substr(0, count));
    } catch (const Failure&) {
        dropPending();
        closeQuietly();
        throw;
    } catch (...) {
        dropPending();
        throw;
    }
    pending_.erase(0, count);
    wholeLines_ = 0;
    linesPending_ = 0;
    linesPerWrite_ = std::min(2 * linesPerWrite_, mostLinesPerWrite);
}

void Printer::dropPending() noexcept {
    pending_.clear();
    wholeLines_ = 0;
    linesPending_ = 0;
}

void Printer::closeQuietly() noexcept {
    try {
        port_->close();
    } catch (const Failure&) {
    }
    port_.reset();
    linesPerWrite_ = 1;
}

void Printer::sendBlanks(int n) {
    const std::string_view some = blanks.substr(0, static_cast<std::size_t>(n));
    if (fitsTheLine(some.size())) {
        appendWithinTheLine(some);
    } else {
        for (char c : some) send(static_cast<unsigned char>(c));
    }
}

// A text that reaches column 80 or beyond, or holds bytes that count no column.
void Printer::printAcrossTheLine(std::string_view bytes) {
    const auto rest = static_cast<std::size_t>(columns - column_);
    if (bytes.size() == rest && allCountAColumn(bytes)) {
        // A text that fills the line to column 80 (the list's rule): the printer ends the
        // line by itself.
        appendWithinTheLine(bytes);
        put(carriageReturn);
        put(lineFeed);
        column_ = 0;
    } else {
        if (bytes.size() > rest && column_ != 0) send(carriageReturn);
        for (char c : bytes) send(static_cast<unsigned char>(c));
    }
    sendWholeLines();
}

void Printer::printLine(std::string_view bytes) {
    print(bytes);
    lineEnd();
}

void Printer::lineEnd() {
    // The carriage return brings its line feed along; the line end's own is left out.
    put(carriageReturn);
    put(lineFeed);
    column_ = 0;
    lineFeedSent_ = true;
    sendWholeLines();
}

void Printer::printBlanks(int n) {
    sendBlanks(std::max(n, 0) % columns);
    sendWholeLines();
}

// A column behind the printer's (on the next line), or one outside 1 to 80.
void Printer::goToColumnAcross(int n) {
    n = std::clamp(n, 1, columns);
    if (column_ + 1 > n) send(carriageReturn);
    sendBlanks(n - 1 - column_);
    sendWholeLines();
}

void Printer::printNumber(long long n) {
    print(Console::formatNumber(n));
}

void Printer::close() {
    flush();
    if (!port_) return;
    std::unique_ptr<PrinterPort> port = std::move(port_);
    linesPerWrite_ = 1;
    port->close();
}

}  // namespace kartolino
