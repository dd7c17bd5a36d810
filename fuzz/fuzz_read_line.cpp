// readLine fed random keys, at a random place in a random text window, with a random prompt
// and a random text on F1. Each line it returns is compared with what a small model of the
// line-editing rules makes of the same keys, and so is the number of beeps; the cursor never
// leaves the screen. A script that runs out, or Ctrl+C, ends the run.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/Fuzz.h"
#include "platform/Console.h"
#include "platform/Failure.h"
#include "platform/HeadlessTerminal.h"

namespace {

using kartolino::KeyEvent;
namespace scan = kartolino::scan;

// The editing rules of a typed line, written from the way a user sees them: characters
// overwrite, Ins switches to inserting and back and a moving key switches inserting off;
// Backspace deletes left, Del at the cursor, Ctrl+End to the end, Esc everything; Tab inserts
// blanks up to the next multiple of 8; other control keys beep; at most 255 characters.
class LineModel {
  public:
    LineModel(std::vector<KeyEvent> keys, std::string softKey)
        : keys_(std::move(keys)), softKey_(std::move(softKey)) {}

    int beeps() const noexcept { return beeps_; }

    // The next value readLine gives, or nothing when the keys run out or Ctrl+C comes first.
    std::optional<std::string> nextValue() {
        for (;;) {
            auto line = nextLine();
            if (!line) return std::nullopt;
            if (auto value = valueOf(*line)) return value;
        }
    }

  private:
    static constexpr std::size_t longest = 255;

    // The value of a line: blanks before it dropped; a quoted text runs to the closing quote,
    // any other to the next comma and loses its trailing blanks. Nothing when more than blanks
    // follow the value: the line is typed again.
    static std::optional<std::string> valueOf(const std::string& line) {
        std::size_t start = 0;
        while (start < line.size() && line[start] == ' ') ++start;
        std::string value;
        std::size_t rest = line.size();
        if (start < line.size() && line[start] == '"') {
            std::size_t close = line.find('"', start + 1);
            if (close == std::string::npos) {
                value = line.substr(start + 1);
            } else {
                value = line.substr(start + 1, close - start - 1);
                rest = close + 1;
            }
        } else {
            std::size_t comma = line.find(',', start);
            if (comma != std::string::npos) rest = comma;
            value = line.substr(start, rest - start);
            while (!value.empty() && value.back() == ' ') value.pop_back();
        }
        for (std::size_t i = rest; i < line.size(); ++i)
            if (line[i] != ' ') return std::nullopt;
        return value;
    }

    // The next key as the line editor gets it: F1 stands for the characters of its text.
    std::optional<KeyEvent> nextKey() {
        for (;;) {
            if (!pendingSoft_.empty()) {
                KeyEvent key{KeyEvent::Kind::character,
                             static_cast<std::uint8_t>(pendingSoft_.front())};
                pendingSoft_.erase(pendingSoft_.begin());
                return key;
            }
            if (next_ == keys_.size()) return std::nullopt;
            KeyEvent key = keys_[next_++];
            if (key.kind == KeyEvent::Kind::breakKey) {
                next_ = keys_.size();
                return std::nullopt;
            }
            if (key.kind == KeyEvent::Kind::unmappable) {
                ++beeps_;
                continue;
            }
            if (key.kind == KeyEvent::Kind::extended && key.code == scan::f1 && !softKey_.empty()) {
                pendingSoft_.assign(softKey_.begin(), softKey_.end());
                continue;
            }
            return key;
        }
    }

    std::optional<std::string> nextLine() {
        std::string line;
        std::size_t pos = 0;
        bool inserting = false;
        auto blankAt = [&](std::size_t i) { return line[i] == ' '; };
        auto insert = [&](char c) {
            if (line.size() >= longest) return false;
            line.insert(pos++, 1, c);
            return true;
        };
        for (;;) {
            auto key = nextKey();
            if (!key) return std::nullopt;
            if (key->kind == KeyEvent::Kind::extended) {
                switch (key->code) {
                    case scan::left:
                        if (pos > 0) --pos;
                        inserting = false;
                        break;
                    case scan::right:
                        if (pos < line.size()) ++pos;
                        inserting = false;
                        break;
                    case scan::home:
                        pos = 0;
                        inserting = false;
                        break;
                    case scan::end:
                        pos = line.size();
                        inserting = false;
                        break;
                    case scan::ctrlLeft:  // to the start of the word before the cursor
                        while (pos > 0 && blankAt(pos - 1)) --pos;
                        while (pos > 0 && !blankAt(pos - 1)) --pos;
                        inserting = false;
                        break;
                    case scan::ctrlRight:  // to the start of the next word
                        while (pos < line.size() && !blankAt(pos)) ++pos;
                        while (pos < line.size() && blankAt(pos)) ++pos;
                        inserting = false;
                        break;
                    case scan::insert:
                        inserting = !inserting;
                        break;
                    case scan::del:
                        if (pos < line.size()) line.erase(pos, 1);
                        break;
                    case scan::ctrlEnd:
                        line.resize(pos);
                        break;
                    default:
                        ++beeps_;
                        break;
                }
                continue;
            }
            const auto c = static_cast<char>(key->code);
            if (key->code == 13) return line;
            if (key->code == 8) {
                if (pos > 0) line.erase(--pos, 1);
            } else if (key->code == 27) {
                line.clear();
                pos = 0;
            } else if (key->code == 9) {
                do {
                    if (!insert(' ')) {
                        ++beeps_;
                        break;
                    }
                } while (pos % 8 != 0);
            } else if (key->code < 0x20) {
                ++beeps_;
            } else if (inserting || pos == line.size()) {
                if (!insert(c)) ++beeps_;
            } else {
                line[pos++] = c;
            }
        }
    }

    std::vector<KeyEvent> keys_;
    std::size_t next_ = 0;
    std::string softKey_;
    std::string pendingSoft_;
    int beeps_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kartolino;
    fuzz::Input input(data, size);
    HeadlessTerminal terminal;
    Console console(terminal);

    const int top = 1 + static_cast<int>(input.below(screenRows));
    const int bottom = top + static_cast<int>(input.below(screenRows - top + 1));
    console.setTextWindow(top, bottom);
    console.locate(top + static_cast<int>(input.below(bottom - top + 1)),
                   1 + static_cast<int>(input.below(screenColumns)));
    const std::string prompt = input.counted(100);
    const std::string softKey = input.counted(20);
    console.setSoftKey(1, softKey);
    const std::vector<KeyEvent> keys = fuzz::keysOf(input.rest());
    for (const KeyEvent& key : keys) terminal.key(key);

    // A function-key text keeps its first 15 characters.
    LineModel model(keys, softKey.substr(0, 15));
    for (;;) {
        std::optional<std::string> value;
        try {
            value = console.readLine(prompt);
        } catch (const ScriptEnded&) {
        } catch (const ProgramExit& exit) {
            FUZZ_CHECK(exit.status == 130 && exit.message == "*Break*");
        }
        const auto expected = model.nextValue();
        FUZZ_CHECK(value == expected);
        FUZZ_CHECK(terminal.beeps() == model.beeps());
        fuzz::checkCursor(console.screen());
        if (!value) break;
    }
    return 0;
}
