#include "platform/Console.h"

#include <algorithm>
#include <cstdio>

#include "platform/Cp437.h"
#include "platform/Failure.h"

namespace kartolino {

namespace {
constexpr std::size_t maxLineLength = 255;
constexpr std::size_t maxSoftKeyLength = 15;
constexpr char enter = 13, escape = 27, backspace = 8, tab = 9;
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

std::optional<Key> Console::nextKey(std::optional<Terminal::Millis> deadline) {
    for (;;) {
        if (!softPending_.empty()) {
            Key key(1, softPending_.front());
            softPending_.pop_front();
            return key;
        }
        flush();
        auto event = terminal_.nextKey(deadline);
        if (!event) return std::nullopt;
        switch (event->kind) {
            case KeyEvent::Kind::character:
                return Key(1, static_cast<char>(event->code));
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
                return extendedKey(event->code);
            }
        }
    }
}

Key Console::pollKey() {
    return nextKey(terminal_.now()).value_or(Key{});
}

Key Console::waitKey() {
    return *nextKey(std::nullopt);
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

std::string Console::readLine(std::string_view prompt) {
    // The cursor stays shown afterwards: the screens hide it where they want it gone.
    for (;;) {
        print(prompt);
        if (wrapPending_) lineEnd();
        std::string line = editLine();

        // The value: a quoted text runs to the closing quote, any other to the next comma;
        // anything but blanks after it makes the user type the line again.
        std::size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos) start = line.size();
        std::string value;
        std::size_t rest;
        if (start < line.size() && line[start] == '"') {
            std::size_t close = line.find('"', start + 1);
            value = line.substr(start + 1,
                                close == std::string::npos ? std::string::npos : close - start - 1);
            rest = close == std::string::npos ? line.size() : close + 1;
        } else {
            std::size_t comma = std::min(line.find(',', start), line.size());
            value = line.substr(start, comma - start);
            value.erase(value.find_last_not_of(' ') + 1);
            rest = comma;
        }
        if (line.find_first_not_of(' ', rest) == std::string::npos) return value;
        lineEnd();
        print("Korrigieren Sie die Eingabe"_cp);
        lineEnd();
    }
}

// The line editor: the text is shown from the start position on and wraps at column 80 like
// any written text. A character that goes below the bottom row of the text window scrolls the
// window up (a line started on row 25 below the window scrolls that row alone); a character in
// column 80 of the bottom row does not, so the cursor then stays on it.
std::string Console::editLine() {
    int startRow = row();
    const int startColumn = column();
    const bool inWindow = startRow >= windowTop_ && startRow <= windowBottom_;
    const int top = inWindow ? windowTop_ : startRow;
    const int bottom = inWindow ? windowBottom_ : startRow;
    std::string line;
    std::size_t pos = 0;
    bool inserting = false;
    std::size_t shown = 0;  // cells that show part of the line, blanked again when it shrinks

    auto rowOf = [&](std::size_t i) {
        return startRow +
               static_cast<int>((startColumn - 1 + static_cast<long>(i)) / screenColumns);
    };
    auto columnOf = [&](std::size_t i) {
        return static_cast<int>((startColumn - 1 + static_cast<long>(i)) % screenColumns) + 1;
    };
    auto redraw = [&]() {
        while (!line.empty() && rowOf(line.size() - 1) > bottom) {
            screen_.scrollUp(top, bottom, blank());
            --startRow;
        }
        for (std::size_t i = 0; i < std::max(shown, line.size()); ++i) {
            if (rowOf(i) < top) continue;  // scrolled away
            if (rowOf(i) > bottom) break;
            screen_.cellAt(rowOf(i), columnOf(i)) = Cell{
                i < line.size() ? static_cast<std::uint8_t>(line[i]) : std::uint8_t{' '}, attr_};
        }
        shown = line.size();
        std::size_t at = pos;
        if (at >= maxLineLength || rowOf(at) > bottom) at = pos - 1;
        row() = std::max(rowOf(at), top);
        column() = rowOf(at) < top ? 1 : columnOf(at);
        wrapPending_ = false;
        screen_.cursor().visible = true;
    };
    auto insertAt = [&](std::size_t at, char ch) {
        if (line.size() >= maxLineLength) return false;
        line.insert(line.begin() + static_cast<long>(at), ch);
        return true;
    };
    auto isWordChar = [&](std::size_t i) { return line[i] != ' '; };

    redraw();
    for (;;) {
        Key key = waitKey();
        auto first = static_cast<std::uint8_t>(key[0]);
        if (key.size() == 2) {
            switch (static_cast<std::uint8_t>(key[1])) {
                case scan::left:
                    inserting = false;
                    if (pos > 0) --pos;
                    break;
                case scan::right:
                    inserting = false;
                    if (pos < line.size()) ++pos;
                    break;
                case scan::home:
                    inserting = false;
                    pos = 0;
                    break;
                case scan::end:
                    inserting = false;
                    pos = line.size();
                    break;
                case scan::ctrlLeft:
                    inserting = false;
                    while (pos > 0 && !isWordChar(pos - 1)) --pos;
                    while (pos > 0 && isWordChar(pos - 1)) --pos;
                    break;
                case scan::ctrlRight:
                    inserting = false;
                    while (pos < line.size() && isWordChar(pos)) ++pos;
                    while (pos < line.size() && !isWordChar(pos)) ++pos;
                    break;
                case scan::insert:
                    inserting = !inserting;
                    break;
                case scan::del:
                    if (pos < line.size()) line.erase(pos, 1);
                    break;
                case scan::ctrlEnd:
                    line.erase(pos);
                    break;
                default:
                    beep();
                    break;
            }
        } else if (first == enter) {
            // The line end goes from behind the last character; one in column 80 counts as
            // the end of its row.
            int r = startRow, c = startColumn;
            if (!line.empty()) {
                r = rowOf(line.size() - 1);
                c = std::min(columnOf(line.size() - 1) + 1, screenColumns);
            }
            row() = std::max(r, top);
            column() = c;
            lineEnd();
            return line;
        } else if (first == backspace) {
            if (pos > 0) line.erase(--pos, 1);
        } else if (first == escape) {
            line.clear();
            pos = 0;
        } else if (first == tab) {
            do {
                if (!insertAt(pos, ' ')) {
                    beep();
                    break;
                }
                ++pos;
            } while (pos % 8 != 0);
        } else if (first < 0x20) {
            beep();
        } else if (inserting || pos == line.size()) {
            if (insertAt(pos, static_cast<char>(first)))
                ++pos;
            else
                beep();
        } else {
            line[pos++] = static_cast<char>(first);
        }
        redraw();
    }
}

}  // namespace kartolino
