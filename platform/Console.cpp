#include "platform/Console.h"

#include <algorithm>
#include <cstdio>

#include "platform/Cp437.h"
#include "platform/Failure.h"

namespace kartolino {

namespace {
constexpr std::size_t maxSoftKeyLength = 15;
}  // namespace

void Console::locate(int row, int column) {
    bool rowOk = (row >= windowTop_ && row <= windowBottom_) || row == screenRows;
    if (!rowOk || column < 1 || column > screenColumns) throw Failure(failure::badArgument);
    this->row() = row;
    this->column() = column;
    wrapPending_ = false;
}

void Console::setCursorShape(int startLine, int endLine) noexcept {
    screen_.cursor().startLine = startLine;
    screen_.cursor().endLine = endLine;
}

void Console::setColours(int foreground, int background) noexcept {
    attr_ = makeAttr(foreground, background);
}

void Console::lineEnd() {
    wrapPending_ = false;
    column() = 1;
    if (row() == windowBottom_)
        screen_.scrollUp(windowTop_, windowBottom_, blank());
    else if (row() < screenRows)
        ++row();
}

void Console::putChar(std::uint8_t ch) {
    if (wrapPending_) lineEnd();
    screen_.cellAt(row(), column()) = Cell{ch, attr_};
    if (column() == screenColumns)
        wrapPending_ = true;
    else
        ++column();
}

void Console::beginItem(std::size_t width) {
    std::size_t room = wrapPending_ ? 0 : static_cast<std::size_t>(screenColumns - column() + 1);
    if (width > room && (column() != 1 || wrapPending_)) lineEnd();
}

void Console::print(std::string_view text) {
    beginItem(text.size());
    for (char c : text) putChar(static_cast<std::uint8_t>(c));
}

void Console::printLine(std::string_view text) {
    print(text);
    lineEnd();
}

void Console::printBlanks(int n) {
    for (int i = 0; i < std::max(n, 0) % screenColumns; ++i) putChar(' ');
}

void Console::goToColumn(int n) {
    n = std::clamp(n, 1, screenColumns);
    // After a character in column 80 the cursor still stands there.
    if (column() > n) {
        lineEnd();
        for (int i = 1; i < n; ++i) putChar(' ');
        return;
    }
    while (!wrapPending_ && column() < n) putChar(' ');
}

std::string Console::formatNumber(long long n) {
    char digits[32];
    // The size as unsigned, so that the smallest number has one too.
    const unsigned long long size =
        n < 0 ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    std::snprintf(digits, sizeof digits, "%llu", size);
    return std::string(n < 0 ? "-" : " ") + digits + " ";
}

void Console::printNumber(long long n) {
    print(formatNumber(n));
}

void Console::writeTeletype(std::string_view text) {
    for (char c : text) {
        auto b = static_cast<std::uint8_t>(c);
        switch (b) {
            case '\r':
                column() = 1;
                wrapPending_ = false;
                break;
            case '\n': {
                int keep = column();
                bool pending = wrapPending_;
                lineEnd();
                column() = pending ? screenColumns : keep;  // a line feed keeps the column
                wrapPending_ = false;
                break;
            }
            case '\b':
                if (wrapPending_)
                    wrapPending_ = false;
                else if (column() > 1)
                    --column();
                break;
            case '\t':
                do putChar(' ');
                while (!wrapPending_ && (column() - 1) % 8 != 0);
                break;
            case '\a':
                beep();
                break;
            default:
                if (b >= 0x20) putChar(b);
                break;
        }
    }
}

void Console::clear() {
    screen_.fill(windowTop_, windowBottom_, blank());
    row() = windowTop_;
    column() = 1;
    wrapPending_ = false;
}

void Console::setTextWindow(int top, int bottom) {
    if (top < 1 || bottom > screenRows || top > bottom) throw Failure(failure::badArgument);
    windowTop_ = top;
    windowBottom_ = bottom;
    row() = top;
    column() = 1;
    wrapPending_ = false;
}

void Console::resetTextWindow() {
    setTextWindow(1, screenRows);
}

void Console::setSoftKey(int n, std::string_view text) {
    if (n < 1 || n > static_cast<int>(softKeys_.size())) throw Failure(failure::badArgument);
    softKeys_[n - 1] = std::string(text.substr(0, maxSoftKeyLength));
}

std::optional<KeyEvent> Console::nextKey(std::optional<Terminal::Millis> deadline, Glyphs glyphs) {
    for (;;) {
        if (!softPending_.empty()) {
            KeyEvent key{KeyEvent::Kind::character,
                         static_cast<std::uint8_t>(softPending_.front())};
            softPending_.pop_front();
            return key;
        }
        flush();
        auto event = terminal_.nextKey(deadline);
        if (!event) return std::nullopt;
        switch (event->kind) {
            case KeyEvent::Kind::character:
                return event;
            case KeyEvent::Kind::glyph:
                if (glyphs == Glyphs::asText) return event;
                beep();
                break;
            case KeyEvent::Kind::breakKey:
                throw ProgramExit{130, "*Break*"};
            case KeyEvent::Kind::unmappable:
                beep();
                break;
            case KeyEvent::Kind::extended: {
                int f = event->code - scan::f1;
                if (event->code >= scan::f1 && event->code <= scan::f10 && !softKeys_[f].empty()) {
                    softPending_.assign(softKeys_[f].begin(), softKeys_[f].end());
                    break;
                }
                return event;
            }
        }
    }
}

namespace {
// Pre: `event` is a character or an extended key.
Key keyOf(const KeyEvent& event) {
    if (event.kind == KeyEvent::Kind::extended) return extendedKey(event.code);
    return Key(1, static_cast<char>(event.code));
}
}  // namespace

Key Console::pollKey() {
    auto event = nextKey(terminal_.now(), Glyphs::beep);
    return event ? keyOf(*event) : Key{};
}

Key Console::waitKey() {
    return keyOf(*nextKey(std::nullopt, Glyphs::beep));
}

Key Console::readKey() {
    return waitKey().substr(0, 1);
}

double Console::timeOfDay() {
    return terminal_.localTime().secondsSinceMidnight;
}

std::string Console::today() {
    LocalTime t = terminal_.localTime();
    char text[16];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", t.month % 100, t.day % 100, t.year % 10000);
    return text;
}

void Console::sleepSeconds(double seconds) {
    flush();
    auto length = Terminal::Millis(static_cast<long long>(seconds * 1000));
    terminal_.sleepUntil(terminal_.now() + length);
}

}  // namespace kartolino
