// Small builders for the expected rows of screen tests (UTF-8).
#pragma once

#include <string>
#include <string_view>

namespace kartolino::test {

inline std::string blanks(int n) {
    return std::string(n, ' ');
}

// `n` times the text, e.g. repeat("═", 70).
inline std::string repeat(std::string_view utf8, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += utf8;
    return out;
}

// `n` times one byte, e.g. repeat('x', 80).
inline std::string repeat(char byte, int n) {
    return std::string(static_cast<std::size_t>(n), byte);
}

}  // namespace kartolino::test
