#include "tools/TextEncoding.h"

#include <algorithm>
#include <array>

#include "platform/Cp437.h"

namespace kartolino::tools {

namespace {

// Windows-1252 bytes 0x80 to 0x9F; the five it leaves undefined stay the C1 control codes,
// which no address field takes. All other bytes are Latin-1.
constexpr std::array<char32_t, 32> windows1252High = {
    U'€', 0x81, U'‚', U'ƒ', U'„', U'…', U'†', U'‡',  // 80
    U'ˆ', U'‰', U'Š', U'‹', U'Œ', 0x8D, U'Ž', 0x8F,  // 88
    0x90, U'‘', U'’', U'“', U'”', U'•', U'–', U'—',  // 90
    U'˜', U'™', U'š', U'›', U'œ', 0x9D, U'ž', U'Ÿ',  // 98
};

bool isAscii(std::string_view text) noexcept {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string lowerCased(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool isValidUtf8(std::string_view text) noexcept {
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        // The code page's decoder gives U+FFFD for a malformed sequence and then moves on by
        // one byte; U+FFFD itself is written with three.
        if (cp437::decodeUtf8(text, pos) == 0xFFFD && pos - start != 3) return false;
    }
    return true;
}

std::string windows1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80)
            out += c;
        else
            appendUtf8(out, byte < 0xA0 ? windows1252High[byte - 0x80] : char32_t{byte});
    }
    return out;
}

bool TextDecoder::toUtf8(std::string& text) {
    if (isAscii(text)) return true;
    if (encoding_ == Encoding::undecided)
        encoding_ = isValidUtf8(text) ? Encoding::utf8 : Encoding::windows1252;
    if (encoding_ == Encoding::windows1252) {
        text = windows1252ToUtf8(text);
        return true;
    }
    return isValidUtf8(text);
}

bool TextDecoder::toUtf8(std::string_view raw, std::string& out) {
    out.assign(raw);
    return toUtf8(out);
}

}  // namespace kartolino::tools
