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

// Decodes one UTF-8 sequence at text[pos], advancing pos. Malformed input yields U+FFFD.
constexpr char32_t decodeUtf8(std::string_view text, std::size_t& pos) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(pos);
    int length = lead < 0x80           ? 1
                 : (lead >> 5) == 0x6  ? 2
                 : (lead >> 4) == 0xE  ? 3
                 : (lead >> 3) == 0x1E ? 4
                                       : 0;
    if (length == 0 || pos + length > text.size()) {
        ++pos;
        return 0xFFFD;
    }
    char32_t cp = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (int i = 1; i < length; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) {
            ++pos;
            return 0xFFFD;
        }
        cp = (cp << 6) | (byte(pos + i) & 0x3F);
    }
    pos += length;
    return cp;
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
