// What an Epson ESC/P printer makes of the program's printer bytes: characters at positions on
// the lines of pages. Pure: bytes go in (in pieces of any size), lines and page ends come out to
// a PageSink, warnings to a callback; nothing here draws or touches a file.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace kartolino::tools {

// Horizontal positions count in the printer's unit of 1/120 inch from the left margin: a
// character is 12 units wide at 10 characters per inch and 7 condensed (17.14 per inch); a
// line holds 8 inches, 80 normal or 137 condensed characters.
inline constexpr int unitsPerInch = 120;
inline constexpr int normalPitch = 12;
inline constexpr int condensedPitch = 7;
inline constexpr int lineWidth = 960;
inline constexpr int linesPerInch = 6;
// Characters struck at one place of a line: more add nothing that paper would show, and a
// print of endless overstrikes (a character and CR, again and again) must not fill the memory.
inline constexpr int mostStrikes = 4;

struct PrintedChar {
    int x = 0;              // left edge, in 1/120 inch
    std::uint8_t byte = 0;  // code page 437, 32 or above
    bool bold = false;
    bool condensed = false;

    int width() const noexcept { return condensed ? condensedPitch : normalPitch; }
};

class PageSink {
  public:
    virtual ~PageSink() = default;
    // One finished printer line (0 is the top line of the page), in the order printed: a
    // character struck over another after a carriage return comes later, mostStrikes at one
    // place at most.
    virtual void line(int lineOnPage, std::span<const PrintedChar> chars) = 0;
    // The paper has moved to the top of the next page. `lines` is the length of the page that
    // ends.
    virtual void pageEnd(int lines) = 0;
};

struct PageLengths {
    int firstPage = 72;  // 12-inch continuous paper
    int otherPages = 72;
};

// An escape sequence that the program never sends, skipped.
struct SkippedSequence {
    std::uint64_t offset = 0;  // of its ESC in the input
    std::uint8_t command = 0;  // the byte after ESC
};

class EscpReader {
  public:
    using Warning = std::function<void(const SkippedSequence&)>;
    EscpReader(PageLengths lengths, PageSink& sink, Warning warn);

    void feed(std::span<const char> bytes);
    // The input has ended: the last line and, when anything was printed on it, the last page
    // end go to the sink. A sequence cut off by the end is dropped.
    void finish();

    std::uint64_t pagesEnded() const noexcept { return pagesEnded_; }

  private:
    enum class State {
        ground,
        escape,           // ESC read
        nlqParameter,     // ESC x read
        skipCount,        // skipping `toSkip_` bytes
        lengthLow,        // a count of two bytes follows: low byte
        lengthHigh,       //   and high byte
        graphicsMode,     // ESC * read: its mode byte follows
        extendedCommand,  // ESC ( read: the command byte follows
        untilNul,         // a list that a zero byte ends
    };
    void ground(std::uint8_t byte);
    void escape(std::uint8_t byte);
    void startSkipping(std::uint8_t command);
    void print(std::uint8_t byte);
    void lineFeed();
    void formFeed();
    void endLine();
    void endPage();
    int pageLength() const noexcept;

    PageLengths lengths_;
    PageSink& sink_;
    Warning warn_;

    State state_ = State::ground;
    std::uint64_t offset_ = 0;  // of the next byte
    std::uint64_t sequenceStart_ = 0;
    std::uint64_t toSkip_ = 0;
    std::uint64_t lengthLow_ = 0;
    std::uint64_t bytesPerColumn_ = 1;  // multiplies a counted skip

    bool bold_ = false;
    bool condensed_ = false;
    bool nlq_ = false;  // kept, but draws as draft does
    int x_ = 0;
    int line_ = 0;
    bool pagePrinted_ = false;  // some line of the current page went to the sink
    std::uint64_t pagesEnded_ = 0;
    std::vector<PrintedChar> chars_;                 // of the current line
    std::array<std::uint8_t, lineWidth> strikes_{};  // of chars_ at each place
};

}  // namespace kartolino::tools
