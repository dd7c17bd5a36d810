#include "platform/Cp437.h"

#include <unordered_map>

namespace kartolino::cp437 {
namespace {

const std::unordered_map<char32_t, std::uint8_t>& reverseTable() {
    static const auto table = [] {
        std::unordered_map<char32_t, std::uint8_t> map;
        for (std::size_t b = 1; b < 256; ++b)
            map.emplace(codePointOf(b), static_cast<std::uint8_t>(b));
        // Plain ASCII control codes are not glyphs of their own here; the table keeps the
        // screen glyphs for 0x01..0x1F, while 0x00..0x7F map to themselves.
        for (char32_t c = 0; c < 0x80; ++c) map[c] = static_cast<std::uint8_t>(c);
        return map;
    }();
    return table;
}

}  // namespace

std::string toUtf8(std::string_view cp437Text) {
    std::string out;
    out.reserve(cp437Text.size());
    for (char c : cp437Text) {
        auto b = static_cast<unsigned char>(c);
        if (b == 0)
            out += ' ';
        else
            out += glyphs[b];
    }
    return out;
}

std::optional<std::uint8_t> byteOf(char32_t cp) noexcept {
    const auto& table = reverseTable();
    auto it = table.find(cp);
    if (it == table.end()) return std::nullopt;
    return it->second;
}

std::string fromUtf8(std::string_view utf8Text) {
    std::string out;
    for (std::size_t pos = 0; pos < utf8Text.size();) {
        auto b = byteOf(decodeUtf8(utf8Text, pos));
        out += b ? static_cast<char>(*b) : '?';
    }
    return out;
}

}  // namespace kartolino::cp437
