// readLine fed keys. With a first byte below 0x80: random keys, at a random place in a random
// text window, with a random prompt and a random text on F1; whatever the keys, the cursor stays
// on the screen and in the window, and inside the field (never before its start, never past
// its 255th character); no value is longer than 255; and the value given is what the line
// showed when Enter was pressed: all of it without the blanks around it, or, when the line has
// a comma or a quote, a part of it. A script that runs out, or Ctrl+C, ends the run. From 0x80
// on: a text typed, the cursor moved back into it, maybe Ins (maybe switched off by a move), a
// second text and Enter: the value is the first text with the second written over it or put
// into it, as a string does it, and each character that does not fit beeps.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/Fuzz.h"
#include "platform/Console.h"
#include "platform/Failure.h"
#include "platform/HeadlessTerminal.h"

namespace {

using kartolino::KeyEvent;
using kartolino::screenColumns;
namespace scan = kartolino::scan;

constexpr std::size_t longest = 255;  // characters in a line
constexpr std::uint8_t enter = 13;

KeyEvent character(std::uint8_t c) {
    return {KeyEvent::Kind::character, c};
}
KeyEvent extended(std::uint8_t code) {
    return {KeyEvent::Kind::extended, code};
}

// The script's keys one at a time; before handing out each, `beforeKey` looks at the screen as
// it stands while the program waits for that key.
class WatchedTerminal : public kartolino::HeadlessTerminal {
  public:
    explicit WatchedTerminal(std::vector<KeyEvent> keys) : keys_(std::move(keys)) {}
    std::optional<KeyEvent> nextKey(std::optional<Millis>, int) override {
        if (next_ == keys_.size()) throw kartolino::ScriptEnded{};
        const KeyEvent key = keys_[next_++];
        if (beforeKey) beforeKey(key);
        return key;
    }
    std::function<void(const KeyEvent&)> beforeKey;

  private:
    std::vector<KeyEvent> keys_;
    std::size_t next_ = 0;
};

std::string withoutBlanksAround(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A byte of the input as a character that the comma and quote rules leave alone.
std::uint8_t plainCharacter(std::uint8_t b) {
    const auto c = static_cast<std::uint8_t>(32 + b % (256 - 32));
    return c == ',' || c == '"' ? ' ' : c;
}

std::string plainText(kartolino::fuzz::Input& input, std::size_t most) {
    std::string text = input.bytes(input.byte() % (most + 1));
    for (char& c : text) c = static_cast<char>(plainCharacter(static_cast<std::uint8_t>(c)));
    return text;
}

// The first text, the cursor moved to `at`, maybe Ins and a move that switches it off again,
// the second text typed over the first or into it.
void insertAndOverwrite(kartolino::fuzz::Input& input) {
    using namespace kartolino;
    const unsigned how = input.byte();
    const bool inserting = (how & 1) != 0;
    // After Ins: nothing, or Left, Right, Home or End.
    constexpr std::uint8_t moves[] = {0, scan::left, scan::right, scan::home, scan::end};
    const std::uint8_t move = moves[(how >> 1) % std::size(moves)];
    const std::string first = plainText(input, 300);
    const std::string second = plainText(input, 300);
    std::string line = first.substr(0, longest);
    std::size_t at = input.word() % (line.size() + 1);

    std::vector<KeyEvent> keys;
    for (char c : first) keys.push_back(character(static_cast<std::uint8_t>(c)));
    keys.push_back(extended(scan::home));
    keys.insert(keys.end(), at, extended(scan::right));
    if (inserting) keys.push_back(extended(scan::insert));
    if (move != 0) keys.push_back(extended(move));
    for (char c : second) keys.push_back(character(static_cast<std::uint8_t>(c)));
    keys.push_back(character(enter));

    WatchedTerminal terminal(keys);
    Console console(terminal);
    console.locate(1, 1);
    const std::string value = console.readLine();

    if (move == scan::left) at -= at > 0;
    if (move == scan::right) at += at < line.size();
    if (move == scan::home) at = 0;
    if (move == scan::end) at = line.size();
    std::size_t dropped = first.size() - line.size();
    if (inserting && move == 0) {
        const std::size_t room = longest - line.size();
        line.insert(at, second.substr(0, room));
        dropped += second.size() - std::min(second.size(), room);
    } else {
        line.replace(at, std::min(second.size(), line.size() - at), second);
        dropped += line.size() - std::min(line.size(), longest);
        line.resize(std::min(line.size(), longest));
    }
    FUZZ_CHECK(value == withoutBlanksAround(line));
    FUZZ_CHECK(terminal.beeps() == static_cast<int>(dropped));
}

// Where the field lies while the screen has not scrolled: a marker in the window's top row
// goes when it does, and the field of each line starts where the cursor stands at its first
// key.
class FieldWatch {
  public:
    FieldWatch(kartolino::Console& console, int top, int bottom)
        : console_(console), top_(top), bottom_(bottom) {}

    // Writes the marker, for a line that starts in the window below its top row.
    void markTopRow() {
        std::string bytes;
        for (int c = 1; c <= screenColumns; ++c) bytes += static_cast<char>(marker(c));
        console_.locate(top_, 1);
        console_.print(bytes);
        marked_ = true;
    }
    void newLine() noexcept { startPending_ = true; }

    // At each wait for a key: the checks, and the line as it shows when `key` is Enter.
    void atKey(const KeyEvent& key) {
        const kartolino::Screen& screen = console_.screen();
        kartolino::fuzz::checkCursor(screen, top_, bottom_);
        const kartolino::CursorState& cursor = screen.cursor();
        if (startPending_) {
            startRow_ = cursor.row;
            startColumn_ = cursor.column;
            startPending_ = false;
        }
        const bool isEnter = key.kind == KeyEvent::Kind::character && key.code == enter;
        if (isEnter) newLine();  // the next wait is in another line, or after the return
        if (!unscrolled()) {
            shown_.reset();
            return;
        }
        const long offset =
            (cursor.row - startRow_) * long{screenColumns} + (cursor.column - startColumn_);
        FUZZ_CHECK(offset >= 0 && offset < static_cast<long>(longest));
        if (isEnter) shown_ = shownLine();
    }
    // The line shown at the Enter that gave `value`, when the screen did not scroll up to it.
    const std::optional<std::string>& shown() const noexcept { return shown_; }
    void forget() noexcept { shown_.reset(); }

    // ☺ and ☻ in turn: no key puts them into a line, and the prompt is kept free of them.
    static std::uint8_t marker(int column) noexcept {
        return static_cast<std::uint8_t>(column % 2 == 0 ? 0x01 : 0x02);
    }

  private:
    bool unscrolled() const {
        if (!marked_) return false;
        for (int c = 1; c <= screenColumns; ++c)
            if (console_.screen().cellAt(top_, c).ch != marker(c)) return false;
        return true;
    }
    // From the field's start to the end of the window, without the blanks behind it: what
    // comes after a line is blank, since what the screen showed there it blanks when the line
    // shrinks and nothing else is written below a line that is being typed.
    std::string shownLine() const {
        std::string text;
        for (int r = startRow_; r <= bottom_; ++r)
            for (int c = r == startRow_ ? startColumn_ : 1; c <= screenColumns; ++c)
                text += static_cast<char>(console_.screen().cellAt(r, c).ch);
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    }

    kartolino::Console& console_;
    int top_, bottom_;
    bool marked_ = false;
    bool startPending_ = true;
    int startRow_ = 0, startColumn_ = 0;
    std::optional<std::string> shown_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kartolino;
    fuzz::Input input(data, size);
    const unsigned mode = input.byte();
    if (mode >= 0x80) {
        insertAndOverwrite(input);
        return 0;
    }

    const int top = 1 + static_cast<int>(mode % screenRows);
    const int bottom = top + static_cast<int>(input.below(screenRows - top + 1));
    const int row = top + static_cast<int>(input.below(bottom - top + 1));
    std::string prompt = input.counted(100);
    for (char& c : prompt)
        if (c == FieldWatch::marker(1) || c == FieldWatch::marker(2)) c = '.';
    const std::string softKey = input.counted(20);
    const int column = 1 + static_cast<int>(input.below(screenColumns));
    WatchedTerminal terminal(fuzz::keysOf(input.rest()));
    Console console(terminal);
    console.setTextWindow(top, bottom);
    console.setSoftKey(1, softKey);
    FieldWatch field(console, top, bottom);
    // A function-key text with Enter in it ends lines without a wait for a key.
    if (row > top && softKey.substr(0, 15).find('\r') == std::string::npos) field.markTopRow();
    console.locate(row, column);
    terminal.beforeKey = [&](const KeyEvent& key) { field.atKey(key); };
    for (;;) {
        std::optional<std::string> value;
        try {
            field.newLine();
            field.forget();
            value = console.readLine(prompt);
        } catch (const ScriptEnded&) {
        } catch (const ProgramExit& exit) {
            FUZZ_CHECK(exit.status == 130 && exit.message == "*Break*");
        }
        fuzz::checkCursor(console.screen(), top, bottom);
        if (!value) break;
        FUZZ_CHECK(value->size() <= longest);
        if (const std::optional<std::string>& shown = field.shown()) {
            if (shown->find_first_of(",\"") == std::string::npos) {
                FUZZ_CHECK(*value == withoutBlanksAround(*shown));
            } else {
                // Blanks at the end of a quoted value do not show.
                const std::string visible = value->substr(0, value->find_last_not_of(' ') + 1);
                FUZZ_CHECK(shown->find(visible) != std::string::npos);
            }
        }
    }
    return 0;
}
