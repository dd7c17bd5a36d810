// Code page 437: the one character set inside the program. Screen cells, record fields and
// printer bytes are all code page 437 bytes; UTF-8 appears only at the terminal's edge and in
// the source, where texts are written readably and converted at compile time with "..."_cp.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kartolino::cp437 {

// The glyph of every byte as UTF-8. Byte 0 has no glyph of its own (it shows as a blank); the
// bytes 0x01 to 0x1F and 0x7F are the screen glyphs, not control codes.
inline constexpr std::array<std::string_view, 256> glyphs = {
    "",   "☺", "☻",  "♥",
    "♦",  "♣", "♠",  "•",  // 00 (none), smileys, card suits, bullet
    "◘",  "○", "◙",  "♂",
    "♀",  "♪", "♫",  "☼",  // 08 inverse bullet, circles, male/female, notes, sun
    "►",  "◄", "↕",  "‼",
    "¶",  "§", "▬",  "↨",  // 10 triangles, arrows, double bang, pilcrow, section
    "↑",  "↓", "→",  "←",
    "∟",  "↔", "▲",  "▼",  // 18 arrows, right angle, triangles
    " ",  "!", "\"", "#",
    "$",  "%", "&",  "'",  // 20 ASCII
    "(",  ")", "*",  "+",
    ",",  "-", ".",  "/",  //
    "0",  "1", "2",  "3",
    "4",  "5", "6",  "7",  // 30
    "8",  "9", ":",  ";",
    "<",  "=", ">",  "?",  //
    "@",  "A", "B",  "C",
    "D",  "E", "F",  "G",  // 40
    "H",  "I", "J",  "K",
    "L",  "M", "N",  "O",  //
    "P",  "Q", "R",  "S",
    "T",  "U", "V",  "W",  // 50
    "X",  "Y", "Z",  "[",
    "\\", "]", "^",  "_",  //
    "`",  "a", "b",  "c",
    "d",  "e", "f",  "g",  // 60
    "h",  "i", "j",  "k",
    "l",  "m", "n",  "o",  //
    "p",  "q", "r",  "s",
    "t",  "u", "v",  "w",  // 70
    "x",  "y", "z",  "{",
    "|",  "}", "~",  "⌂",  // 7F house
    "Ç",  "ü", "é",  "â",
    "ä",  "à", "å",  "ç",  // 80 accented letters
    "ê",  "ë", "è",  "ï",
    "î",  "ì", "Ä",  "Å",  //
    "É",  "æ", "Æ",  "ô",
    "ö",  "ò", "û",  "ù",  // 90
    "ÿ",  "Ö", "Ü",  "¢",
    "£",  "¥", "₧",  "ƒ",  //    ... cent, pound, yen, peseta, florin
    "á",  "í", "ó",  "ú",
    "ñ",  "Ñ", "ª",  "º",  // A0
    "¿",  "⌐", "¬",  "½",
    "¼",  "¡", "«",  "»",  //    ... guillemets
    "░",  "▒", "▓",  "│",
    "┤",  "╡", "╢",  "╖",  // B0 shades, box drawing
    "╕",  "╣", "║",  "╗",
    "╝",  "╜", "╛",  "┐",  //
    "└",  "┴", "┬",  "├",
    "─",  "┼", "╞",  "╟",  // C0 box drawing
    "╚",  "╔", "╩",  "╦",
    "╠",  "═", "╬",  "╧",  //
    "╨",  "╤", "╥",  "╙",
    "╘",  "╒", "╓",  "╫",  // D0 box drawing, blocks
    "╪",  "┘", "┌",  "█",
    "▄",  "▌", "▐",  "▀",  //
    "α",  "ß", "Γ",  "π",
    "Σ",  "σ", "µ",  "τ",  // E0 Greek letters (E1 doubles as sharp s)
    "Φ",  "Θ", "Ω",  "δ",
    "∞",  "φ", "ε",  "∩",  //
    "≡",  "±", "≥",  "≤",
    "⌠",  "⌡", "÷",  "≈",  // F0 mathematical signs
    "°",  "∙", "·",  "√",
    "ⁿ",  "²", "■",  "\u00A0",  //    ... square, no-break space
};
static_assert(glyphs.size() == 256);

// UTF-8 as Unicode has it well-formed: no overlong form (C1 81 is no "A"), no surrogate (ED A0
// to ED BF), nothing past U+10FFFF (F4 90 and up, F5 to FF). Bytes go in one at a time, from a
// terminal, a command's output or a file. A malformed sequence gives one U+FFFD for its maximal
// subpart, as Unicode recommends: the bytes that began a well-formed sequence before the byte
// that cannot go on it, or one byte that begins none; the byte that breaks a sequence off
// begins the next one.
class Utf8Decoder {
  public:
    struct Step {
        enum class Kind : std::uint8_t { more, character, malformed };
        Kind kind = Kind::more;
        char32_t code = 0;  // the character, or U+FFFD where malformed
        bool taken = true;  // false: the byte broke the sequence off and is to be given again
    };

    // Pre: after a step that was not taken, the same byte comes again.
    constexpr Step take(unsigned char byte) noexcept {
        using Kind = Step::Kind;
        if (missing_ == 0) {
            low_ = 0x80, high_ = 0xBF;
            if (byte < 0x80) return {Kind::character, byte};
            if (byte >= 0xC2 && byte <= 0xDF) {
                start(byte & 0x1F, 1);
            } else if (byte >= 0xE0 && byte <= 0xEF) {
                start(byte & 0x0F, 2);
                if (byte == 0xE0) low_ = 0xA0;   // below: overlong
                if (byte == 0xED) high_ = 0x9F;  // above: surrogates
            } else if (byte >= 0xF0 && byte <= 0xF4) {
                start(byte & 0x07, 3);
                if (byte == 0xF0) low_ = 0x90;   // below: overlong
                if (byte == 0xF4) high_ = 0x8F;  // above: past U+10FFFF
            } else {
                return {Kind::malformed, replacement};  // C0, C1, F5 to FF, a lone continuation
            }
            return {};
        }
        if (byte < low_ || byte > high_) {
            missing_ = 0;
            return {Kind::malformed, replacement, false};
        }
        low_ = 0x80, high_ = 0xBF;
        code_ = (code_ << 6) | (byte & 0x3F);
        if (--missing_ > 0) return {};
        return {Kind::character, code_};
    }

    // Gives `sink` the characters that the byte ends: none, one, or a U+FFFD for the sequence
    // it broke off and then its own.
    template <class Sink>
    constexpr void add(unsigned char byte, Sink&& sink) {
        Step step = take(byte);
        if (!step.taken) {
            sink(step.code);
            step = take(byte);
        }
        if (step.kind != Step::Kind::more) sink(step.code);
    }

    constexpr bool pending() const noexcept { return missing_ > 0; }

    static constexpr char32_t replacement = 0xFFFD;

  private:
    constexpr void start(char32_t bits, int missing) noexcept {
        code_ = bits;
        missing_ = missing;
    }

    char32_t code_ = 0;
    int missing_ = 0;                         // continuation bytes still to come
    unsigned char low_ = 0x80, high_ = 0xBF;  // the range of the next one
};

// Pre: pos < text.size(). Decodes the character at text[pos], advancing pos past it; a
// malformed sequence gives U+FFFD and pos goes past its maximal subpart (at least one byte), a
// sequence that the end cuts short gives U+FFFD and pos goes to the end.
constexpr char32_t decodeUtf8(std::string_view text, std::size_t& pos) noexcept {
    Utf8Decoder decoder;
    while (pos < text.size()) {
        const Utf8Decoder::Step step = decoder.take(static_cast<unsigned char>(text[pos]));
        if (step.taken) ++pos;
        if (step.kind != Utf8Decoder::Step::Kind::more) return step.code;
    }
    return Utf8Decoder::replacement;
}

// Whether all of `text` is well-formed UTF-8 (a U+FFFD written as EF BF BD is).
constexpr bool isWellFormedUtf8(std::string_view text) noexcept {
    Utf8Decoder decoder;
    for (char c : text) {
        if (decoder.take(static_cast<unsigned char>(c)).kind == Utf8Decoder::Step::Kind::malformed)
            return false;
    }
    return !decoder.pending();
}

// The code point that a glyph entry stands for (byte 0 stands for U+0000).
constexpr char32_t codePointOf(std::size_t byte) {
    std::string_view g = glyphs[byte];
    if (g.empty()) return 0;
    std::size_t pos = 0;
    return decodeUtf8(g, pos);
}

// The code page 437 byte of a code point, or nothing where the code page lacks it. "ß" is
// found as 0xE1, the German keyboard's sharp s.
constexpr std::optional<std::uint8_t> fromCodePoint(char32_t cp) {
    if (cp < 0x80) return static_cast<std::uint8_t>(cp);
    for (std::size_t b = 0x80; b < 256; ++b)
        if (codePointOf(b) == cp) return static_cast<std::uint8_t>(b);
    for (std::size_t b = 1; b < 0x20; ++b)
        if (codePointOf(b) == cp) return static_cast<std::uint8_t>(b);
    if (cp == U'⌂') return 0x7F;
    return std::nullopt;
}

// Runtime conversions (table lookups built from `glyphs`).
std::string toUtf8(std::string_view cp437Text);
std::optional<std::uint8_t> byteOf(char32_t cp) noexcept;  // fast form of fromCodePoint
// Converts UTF-8 text; characters that the code page lacks become '?'.
std::string fromUtf8(std::string_view utf8Text);

// A string literal of the source, for conversion at compile time.
template <std::size_t N>
struct Utf8Literal {
    char text[N]{};
    constexpr Utf8Literal(const char (&s)[N]) { std::copy_n(s, N, text); }
    constexpr std::string_view view() const { return {text, N - 1}; }
};

template <Utf8Literal S>
struct Converted {
    static constexpr std::size_t count() {
        std::size_t n = 0;
        for (std::size_t pos = 0; pos < S.view().size(); ++n) decodeUtf8(S.view(), pos);
        return n;
    }
    static constexpr std::array<char, count() + 1> make() {
        std::array<char, count() + 1> out{};
        std::size_t i = 0;
        for (std::size_t pos = 0; pos < S.view().size();) {
            auto b = fromCodePoint(decodeUtf8(S.view(), pos));
            if (!b) throw "character not in code page 437";  // stops the compilation
            out[i++] = static_cast<char>(*b);
        }
        return out;
    }
    static constexpr std::array<char, count() + 1> bytes = make();
};

}  // namespace kartolino::cp437

namespace kartolino {
// "Wählen Sie"_cp is the code page 437 text of the literal, made at compile time.
template <cp437::Utf8Literal S>
constexpr std::string_view operator""_cp() {
    return {cp437::Converted<S>::bytes.data(), cp437::Converted<S>::bytes.size() - 1};
}
}  // namespace kartolino
