#include "tools/EscpReader.h"

#include <algorithm>
#include <utility>

namespace kartolino::tools {

namespace {

// The control bytes and escape commands that the program's lists and labels use.
constexpr std::uint8_t backspace = 8, tab = 9, lineFeedByte = 10, verticalTab = 11,
                       formFeedByte = 12, carriageReturn = 13, condensedOn = 15, condensedOff = 18,
                       escapeByte = 27, deleteByte = 127;
constexpr std::uint8_t boldOn = 'E', boldOff = 'F', nlqSelect = 'x';

// The bytes that an ESC/P printer takes as control codes: bell, backspace, tab, line feed,
// vertical tab, form feed, carriage return, shift out and in, the four device controls, cancel,
// escape, the file separator (the two-byte characters' commands of some models) and delete.
constexpr bool isPrinterControl(std::uint8_t byte) noexcept {
    constexpr std::uint32_t controls =
        1u << 7 | 1u << 8 | 1u << 9 | 1u << 10 | 1u << 11 | 1u << 12 | 1u << 13 | 1u << 14 |
        1u << 15 | 1u << 17 | 1u << 18 | 1u << 19 | 1u << 20 | 1u << 24 | 1u << 27 | 1u << 28;
    return byte == 0 || byte == deleteByte || (byte < 32 && (controls >> byte & 1u) != 0);
}

enum class Skip { fixed, counted, graphics, extended, untilNul };

struct SkipRule {
    std::uint8_t command;
    Skip kind;
    int bytes;  // parameter bytes of a fixed rule
};

// How many bytes follow the other ESC/P commands (Epson ESC/P reference), so that one that
// arrives is skipped whole and its parameters do not print as text. Commands not listed take
// no parameter.
constexpr SkipRule skipRules[] = {
    {'!', Skip::fixed, 1},     // master select
    {'%', Skip::fixed, 1},     // user-defined character set
    {'+', Skip::fixed, 1},     // n/360-inch line spacing
    {'-', Skip::fixed, 1},     // underline
    {'/', Skip::fixed, 1},     // vertical tab channel
    {'3', Skip::fixed, 1},     // n/180-inch line spacing
    {':', Skip::fixed, 3},     // copy the ROM characters
    {'?', Skip::fixed, 2},     // reassign a graphics mode
    {'A', Skip::fixed, 1},     // n/60-inch line spacing
    {'C', Skip::fixed, 1},     // page length in lines
    {'I', Skip::fixed, 1},     // printable control codes
    {'J', Skip::fixed, 1},     // n/180-inch paper feed
    {'N', Skip::fixed, 1},     // skip over the perforation
    {'Q', Skip::fixed, 1},     // right margin
    {'R', Skip::fixed, 1},     // international character set
    {'S', Skip::fixed, 1},     // superscript or subscript
    {'U', Skip::fixed, 1},     // unidirectional printing
    {'W', Skip::fixed, 1},     // double width
    {'X', Skip::fixed, 3},     // pitch and point
    {'a', Skip::fixed, 1},     // justification
    {'c', Skip::fixed, 2},     // horizontal motion index
    {'e', Skip::fixed, 2},     // tab unit
    {'f', Skip::fixed, 2},     // horizontal or vertical skip
    {'i', Skip::fixed, 1},     // immediate print
    {'j', Skip::fixed, 1},     // reverse paper feed
    {'k', Skip::fixed, 1},     // typeface
    {'l', Skip::fixed, 1},     // left margin
    {'m', Skip::fixed, 1},     // printing of upper control codes
    {'p', Skip::fixed, 1},     // proportional print
    {'q', Skip::fixed, 1},     // character style
    {'r', Skip::fixed, 1},     // colour
    {'s', Skip::fixed, 1},     // half speed
    {'t', Skip::fixed, 1},     // character table
    {'w', Skip::fixed, 1},     // double height
    {'$', Skip::fixed, 2},     // absolute horizontal position
    {'\\', Skip::fixed, 2},    // relative horizontal position
    {'K', Skip::counted, 1},   // single-density graphics: a count of columns, one byte each
    {'L', Skip::counted, 1},   // double-density graphics
    {'Y', Skip::counted, 1},   // double-speed double-density graphics
    {'Z', Skip::counted, 1},   // quadruple-density graphics
    {'*', Skip::graphics, 0},  // bit-image graphics: a mode byte, then a count of columns
    {'(', Skip::extended, 0},  // extended commands: a command byte, a count of bytes
    {'B', Skip::untilNul, 0},  // vertical tab stops
    {'D', Skip::untilNul, 0},  // horizontal tab stops
};

const SkipRule* skipRuleOf(std::uint8_t command) noexcept {
    for (const SkipRule& rule : skipRules)
        if (rule.command == command) return &rule;
    return nullptr;
}

// Bytes per column of a bit-image graphics mode: 8-dot modes 1, 24-dot 3, 48-dot 6.
std::uint64_t bytesPerColumnOf(std::uint8_t mode) noexcept {
    if (mode >= 32 && mode <= 40) return 3;
    if (mode >= 71 && mode <= 73) return 6;
    return 1;
}

}  // namespace

EscpReader::EscpReader(PageLengths lengths, PageSink& sink, Warning warn)
    : lengths_(lengths), sink_(sink), warn_(std::move(warn)) {
    lengths_.firstPage = std::max(1, lengths_.firstPage);
    lengths_.otherPages = std::max(1, lengths_.otherPages);
}

void EscpReader::feed(std::span<const char> bytes) {
    for (char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        switch (state_) {
            case State::ground:
                ground(byte);
                break;
            case State::escape:
                escape(byte);
                break;
            case State::nlqParameter:
                // Pre: "ESC x" has been read; 0 or "0" is draft, 1 or "1" near letter quality.
                if (byte == 0 || byte == '0' || byte == 1 || byte == '1')
                    nlq_ = byte == 1 || byte == '1';
                state_ = State::ground;
                break;
            case State::skipCount:
                if (--toSkip_ == 0) state_ = State::ground;
                break;
            case State::lengthLow:
                lengthLow_ = byte;
                state_ = State::lengthHigh;
                break;
            case State::lengthHigh:
                toSkip_ = (lengthLow_ + 256 * std::uint64_t{byte}) * bytesPerColumn_;
                state_ = toSkip_ == 0 ? State::ground : State::skipCount;
                break;
            case State::graphicsMode:
                // Pre: "ESC *" has been read.
                bytesPerColumn_ = bytesPerColumnOf(byte);
                state_ = State::lengthLow;
                break;
            case State::extendedCommand:
                // Pre: "ESC (" has been read; the command byte is of no interest.
                bytesPerColumn_ = 1;
                state_ = State::lengthLow;
                break;
            case State::untilNul:
                if (byte == 0) state_ = State::ground;
                break;
        }
        ++offset_;
    }
}

void EscpReader::ground(std::uint8_t byte) {
    const int pitch = condensed_ ? condensedPitch : normalPitch;
    switch (byte) {
        case escapeByte:
            sequenceStart_ = offset_;
            state_ = State::escape;
            return;
        case carriageReturn:
            x_ = 0;
            return;
        case lineFeedByte:
        case verticalTab:  // with no vertical tab stops set, a line feed
            lineFeed();
            return;
        case formFeedByte:
            formFeed();
            return;
        case condensedOn:
            condensed_ = true;
            return;
        case condensedOff:
            condensed_ = false;
            return;
        case backspace:
            x_ = std::max(0, x_ - pitch);
            return;
        case tab: {
            // Tab stops every eight characters of the current pitch; none past the margin.
            int next = (x_ / (8 * pitch) + 1) * 8 * pitch;
            if (next < lineWidth) x_ = next;
            return;
        }
        default:
            // The other control codes of ESC/P (bell, cancel, shift out, the device controls)
            // and delete print nothing; a byte below 32 that no command uses is a glyph that a
            // record may hold ("§" at 0x15) and prints as it.
            if (!isPrinterControl(byte)) print(byte);
    }
}

// Pre: ESC has just been read.
void EscpReader::escape(std::uint8_t byte) {
    switch (byte) {
        case boldOn:
            bold_ = true;
            state_ = State::ground;
            return;
        case boldOff:
            bold_ = false;
            state_ = State::ground;
            return;
        case nlqSelect:
            state_ = State::nlqParameter;
            return;
        default:
            if (warn_) warn_({sequenceStart_, byte});
            startSkipping(byte);
    }
}

void EscpReader::startSkipping(std::uint8_t command) {
    const SkipRule* rule = skipRuleOf(command);
    state_ = State::ground;
    if (rule == nullptr) return;
    switch (rule->kind) {
        case Skip::fixed:
            toSkip_ = static_cast<std::uint64_t>(rule->bytes);
            state_ = State::skipCount;
            return;
        case Skip::counted:
            bytesPerColumn_ = static_cast<std::uint64_t>(rule->bytes);
            state_ = State::lengthLow;
            return;
        case Skip::graphics:
            state_ = State::graphicsMode;
            return;
        case Skip::extended:
            state_ = State::extendedCommand;
            return;
        case Skip::untilNul:
            state_ = State::untilNul;
            return;
    }
}

void EscpReader::print(std::uint8_t byte) {
    PrintedChar printed{x_, byte, bold_, condensed_};
    // A character that no longer fits the line goes to the start of the next one, as the
    // printer prints a full line buffer.
    if (x_ + printed.width() > lineWidth) {
        lineFeed();
        printed.x = 0;
    }
    x_ = printed.x + printed.width();
    std::uint8_t& strikes = strikes_[static_cast<std::size_t>(printed.x)];
    if (strikes == mostStrikes) return;  // the carriage moves on all the same
    ++strikes;
    chars_.push_back(printed);
}

// A line feed also returns the carriage to the left margin (ESC/P).
void EscpReader::lineFeed() {
    endLine();
    x_ = 0;
    if (++line_ >= pageLength()) endPage();
}

void EscpReader::formFeed() {
    endLine();
    x_ = 0;
    endPage();
}

void EscpReader::endLine() {
    if (chars_.empty()) return;
    sink_.line(line_, chars_);
    for (const PrintedChar& c : chars_) strikes_[static_cast<std::size_t>(c.x)] = 0;
    chars_.clear();
    pagePrinted_ = true;
}

void EscpReader::endPage() {
    sink_.pageEnd(pageLength());
    ++pagesEnded_;
    line_ = 0;
    pagePrinted_ = false;
}

int EscpReader::pageLength() const noexcept {
    return pagesEnded_ == 0 ? lengths_.firstPage : lengths_.otherPages;
}

void EscpReader::finish() {
    endLine();
    if (pagePrinted_) endPage();
    state_ = State::ground;
}

}  // namespace kartolino::tools
