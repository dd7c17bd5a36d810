// What the fuzz targets share: a check that holds in release builds too, a reader that takes
// the fuzz input apart, and the keys a script of bytes stands for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/HeadlessTerminal.h"
#include "platform/Screen.h"
#include "platform/Terminal.h"

// Every target is this function; libFuzzer calls it, or the replay main() for each file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// Stops the run with the failed condition; the fuzzer keeps the input that led here.
#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (false)

namespace kartolino::fuzz {

// With KARTOLINO_FUZZ_TRACE set, a target says what it does with an input (to read a finding).
inline bool tracing() {
    static const bool on = std::getenv("KARTOLINO_FUZZ_TRACE") != nullptr;
    return on;
}

// Bytes as a C string literal's contents: printable ASCII as it is, the rest escaped.
inline std::string escaped(std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F && c != '\\' && c != '"') {
            out += c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        }
    }
    return out;
}

// The pieces of an input as one.
inline std::string joined(const std::vector<std::string>& pieces) {
    std::string whole;
    for (const std::string& piece : pieces) whole += piece;
    return whole;
}

// Feeds the pieces to a reader of files and finishes it; the number and text of the `Refusal`
// (an error of a broken input) it threw, if any.
template <class Refusal, class Reader>
std::optional<std::pair<long, std::string>> fedAndFinished(Reader& reader,
                                                           const std::vector<std::string>& pieces) {
    try {
        for (const std::string& piece : pieces) reader.feed(piece);
        reader.finish();
    } catch (const Refusal& e) {
        return std::pair<long, std::string>(e.number, e.what());
    }
    return std::nullopt;
}

// How a reader of a file took it, for a trace: "3 rows, refused: 7 a quote in the middle ...".
inline void traceReading(std::size_t count, const char* items,
                         const std::optional<std::pair<long, std::string>>& refusal) {
    const std::string refused =
        refusal ? std::to_string(refusal->first) + " " + refusal->second : "no";
    std::fprintf(stderr, "%zu %s, refused: %s\n", count, items, refused.c_str());
}

// The cursor stands inside rows top to bottom, in a column of the screen.
inline void checkCursor(const Screen& screen, int top = 1, int bottom = screenRows) {
    const CursorState& cursor = screen.cursor();
    FUZZ_CHECK(cursor.row >= top && cursor.row <= bottom);
    FUZZ_CHECK(cursor.column >= 1 && cursor.column <= screenColumns);
}

// Takes the input apart from the front; a used-up input gives zeros and empty texts, so every
// input, however short, is a complete case.
class Input {
  public:
    Input(const std::uint8_t* data, std::size_t size)
        : text_(reinterpret_cast<const char*>(data), size) {}

    bool empty() const noexcept { return text_.empty(); }
    std::size_t left() const noexcept { return text_.size(); }

    std::uint8_t byte() noexcept {
        if (text_.empty()) return 0;
        auto b = static_cast<std::uint8_t>(text_.front());
        text_.remove_prefix(1);
        return b;
    }
    // Two bytes, low byte first.
    unsigned word() noexcept {
        unsigned low = byte();
        return low | (unsigned{byte()} << 8);
    }
    // 0 to n - 1.
    unsigned below(unsigned n) noexcept { return n == 0 ? 0 : byte() % n; }

    std::string bytes(std::size_t n) {
        std::string_view part = text_.substr(0, n);
        text_.remove_prefix(part.size());
        return std::string(part);
    }
    // A length byte (at most `longest`), then that many bytes.
    std::string counted(std::size_t longest) { return bytes(byte() % (longest + 1)); }
    std::string rest() { return bytes(text_.size()); }
    // The rest as pieces, each a length byte (at most `longest`) and that many bytes: where an
    // input that comes in pieces (a pipe, a terminal) is cut.
    std::vector<std::string> pieces(std::size_t longest) {
        std::vector<std::string> out;
        while (!empty()) out.push_back(counted(longest));
        return out;
    }

  private:
    std::string_view text_;
};

// The keys a script of bytes stands for, one key per byte: bytes up to 0xDF and from 0xF0 on are
// characters; 0xE0 to 0xEB are the extended keys the screens ask for most; 0xEC takes the next
// byte as any scan code, 0xED is Ctrl+C, 0xEE a character that code page 437 lacks, 0xEF takes
// the next byte as a character. The zero character is no key the keyboard sends (it would read
// as the start of an extended key) and is left out.
inline std::vector<KeyEvent> keysOf(std::string_view script) {
    constexpr std::uint8_t common[] = {
        scan::left,   scan::right, scan::home,    scan::end,    scan::ctrlLeft, scan::ctrlRight,
        scan::insert, scan::del,   scan::ctrlEnd, scan::pageUp, scan::pageDown, scan::up,
    };
    static_assert(sizeof common == 0xEC - 0xE0);
    std::vector<KeyEvent> keys;
    auto character = [&](std::uint8_t c) {
        if (c != 0) keys.push_back({KeyEvent::Kind::character, c});
    };
    for (std::size_t i = 0; i < script.size(); ++i) {
        auto b = static_cast<std::uint8_t>(script[i]);
        auto next = [&]() {
            return i + 1 < script.size() ? static_cast<std::uint8_t>(script[++i]) : std::uint8_t{0};
        };
        if (b >= 0xE0 && b < 0xEC)
            keys.push_back({KeyEvent::Kind::extended, common[b - 0xE0]});
        else if (b == 0xEC)
            keys.push_back({KeyEvent::Kind::extended, next()});
        else if (b == 0xED)
            keys.push_back({KeyEvent::Kind::breakKey, 0});
        else if (b == 0xEE)
            keys.push_back({KeyEvent::Kind::unmappable, 0});
        else if (b == 0xEF)
            character(next());
        else
            character(b);
    }
    return keys;
}

inline void typeScript(HeadlessTerminal& terminal, std::string_view script) {
    for (const KeyEvent& key : keysOf(script)) terminal.key(key);
}

}  // namespace kartolino::fuzz
