#include "tools/TextEncoding.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "platform/Cp437.h"
#include "tools/Translation.h"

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

}  // namespace

// Eight bytes at a time: every field of every imported row goes through here.
namespace {

// The length of the ASCII text that `text` begins with, eight bytes at a time.
std::size_t asciiPrefix(std::string_view text) noexcept {
    constexpr std::uint64_t highBits = 0x8080808080808080;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, sizeof word);
        if ((word & highBits) != 0) break;
    }
    while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
    return i;
}

}  // namespace

bool isAscii(std::string_view text) noexcept {
    return asciiPrefix(text) == text.size();
}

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

namespace {

char lowerLetter(char c) noexcept {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string lowerCased(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = lowerLetter(c);
    return out;
}

bool lowerCasedIs(std::string_view text, std::string_view lower) noexcept {
    return text.size() == lower.size() &&
           std::equal(text.begin(), text.end(), lower.begin(),
                      [](char a, char b) { return lowerLetter(a) == b; });
}

bool isValidUtf8(std::string_view text) noexcept {
    return cp437::isWellFormedUtf8(text.substr(asciiPrefix(text)));
}

std::string sizeText(std::size_t bytes) {
    constexpr std::size_t kib = 1024, mib = kib * kib;
    if (bytes >= mib && bytes % mib == 0) return formatted(_("%zu MiB"), bytes / mib);
    if (bytes >= kib && bytes % kib == 0) return formatted(_("%zu KiB"), bytes / kib);
    return formatted(P_("%zu byte", "%zu bytes", bytes), bytes);
}

namespace {

void appendWindows1252AsUtf8(std::string& out, std::string_view text) {
    out.reserve(out.size() + text.size() + text.size() / 8);
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80)
            out += c;
        else
            appendUtf8(out, byte < 0xA0 ? windows1252High[byte - 0x80] : char32_t{byte});
    }
}

}  // namespace

std::string windows1252ToUtf8(std::string_view text) {
    std::string out;
    appendWindows1252AsUtf8(out, text);
    return out;
}

bool TextDecoder::decode(std::string_view& text, std::string& room) {
    if (isAscii(text)) return true;
    if (encoding_ == Encoding::undecided)
        encoding_ = isValidUtf8(text) ? Encoding::utf8 : Encoding::windows1252;
    if (encoding_ == Encoding::windows1252) {
        room.clear();  // its room kept from one value to the next
        appendWindows1252AsUtf8(room, text);
        text = room;
        return true;
    }
    return isValidUtf8(text);
}

}  // namespace kartolino::tools
