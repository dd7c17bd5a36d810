// Text that comes from other programs: UTF-8, or Windows-1252 where a spreadsheet wrote its
// "ANSI" code page. The decision is made once per input, at its first character beyond ASCII.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kartolino::tools {

void appendUtf8(std::string& out, char32_t cp);
// Letters A to Z in lower case, as the names in vCards and file endings compare.
std::string lowerCased(std::string_view text);
bool lowerCasedIs(std::string_view text, std::string_view lower) noexcept;  // without a copy
bool isAscii(std::string_view text) noexcept;
bool isValidUtf8(std::string_view text) noexcept;
std::string windows1252ToUtf8(std::string_view text);

// The most bytes of a row or a line that a reader of other programs' files takes: far more
// than the eleven fields of an address hold, and few enough that a file without a line end
// (or a stream of zeros) is refused before it fills the memory.
inline constexpr std::size_t longestInputRow = std::size_t{1} << 20;
// "1 MiB", "64 KiB", "100 bytes": a number of bytes as a message gives it.
std::string sizeText(std::size_t bytes);

// A broken input, at a line or card counted from 1.
struct InputError : std::runtime_error {
    InputError(long at, const std::string& what) : std::runtime_error(what), number(at) {}
    long number;
};

class TextDecoder {
  public:
    enum class Encoding { undecided, utf8, windows1252 };

    // `text` as UTF-8: left as it is where it is UTF-8 already, else made to view its
    // conversion in `room`. False when it is not valid UTF-8 although the input has been taken
    // for UTF-8 (an input that mixes the two).
    bool decode(std::string_view& text, std::string& room);
    void assumeUtf8() noexcept { encoding_ = Encoding::utf8; }  // after a byte-order mark
    Encoding encoding() const noexcept { return encoding_; }

  private:
    Encoding encoding_ = Encoding::undecided;
};

}  // namespace kartolino::tools
