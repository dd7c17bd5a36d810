#include "platform/Printer.h"

#include <algorithm>

#include "platform/Console.h"
#include "platform/Failure.h"

namespace kartolino {

namespace {

constexpr int printerColumns = 80;
constexpr unsigned char carriageReturn = 13;
constexpr unsigned char lineFeed = 10;
constexpr unsigned char backspace = 8;

}  // namespace

void Printer::send(unsigned char byte) {
    pending_.push_back(static_cast<char>(byte));
    lineFeedSent_ = false;
    if (byte == carriageReturn) {
        column_ = 0;
        pending_.push_back(static_cast<char>(lineFeed));
        lineFeedSent_ = true;
    } else if (byte == backspace) {
        column_ = std::max(column_ - 1, 0);
    } else if (byte >= 32) {
        ++column_;
        if (column_ >= printerColumns) {
            pending_.push_back(static_cast<char>(carriageReturn));
            pending_.push_back(static_cast<char>(lineFeed));
            column_ = 0;
        }
    }
}

// The bytes of one operation go to the port together; what a failing port did not take is
// dropped, so that the next operation does not print it again.
void Printer::flush() {
    if (pending_.empty()) return;
    std::string bytes = std::move(pending_);
    pending_.clear();
    try {
        if (!port_) port_ = openPort_ ? openPort_() : nullptr;
        if (!port_) throw Failure(failure::noPrinterPort);
        port_->write(bytes);
    } catch (const Failure&) {
        // The port is opened afresh at the next write: a restarted printer or command.
        if (port_) {
            try {
                port_->close();
            } catch (const Failure&) {
            }
            port_.reset();
        }
        throw;
    }
}

void Printer::print(std::string_view bytes) {
    if (bytes.size() > static_cast<std::size_t>(printerColumns - column_) && column_ != 0) {
        send(carriageReturn);
    }
    for (char c : bytes) send(static_cast<unsigned char>(c));
    flush();
}

void Printer::printLine(std::string_view bytes) {
    print(bytes);
    lineEnd();
}

void Printer::lineEnd() {
    // The carriage return brings its line feed along; the line end's own is left out.
    send(carriageReturn);
    if (!lineFeedSent_) send(lineFeed);
    flush();
}

void Printer::printBlanks(int n) {
    for (int i = 0; i < std::max(n, 0) % printerColumns; ++i) send(' ');
    flush();
}

void Printer::goToColumn(int n) {
    n = std::clamp(n, 1, printerColumns);
    if (column_ + 1 > n) {
        send(carriageReturn);
        for (int i = 1; i < n; ++i) send(' ');
    } else {
        while (column_ + 1 < n) send(' ');
    }
    flush();
}

void Printer::printNumber(long long n) {
    print(Console::formatNumber(n));
}

void Printer::close() {
    flush();
    if (!port_) return;
    std::unique_ptr<PrinterPort> port = std::move(port_);
    port->close();
}

}  // namespace kartolino
