// The labels in a label run: the printer bytes that KARTOLINO's label printing sends, one label
// after another, cut into labels again. Each label begins with its font code and feed lines and
// is as many lines long as its size gives (a framed one a line more for each name or street
// that pushes its right border onto a line of its own). What a cell of a sheet takes from it
// is what the label shows on paper, without the blank feed lines that continuous label stock
// needs above and below it. Pure: bytes go in (in pieces of any size), labels come out.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/LabelSizes.h"
#include "tools/PrintedText.h"

namespace kartolino::tools {

struct RunLabel {
    std::uint64_t number = 0;  // 1 for the first label of the run
    bool framed = false;
    // The sizes (1 to 5) that print these bytes: plain labels of sizes 2 and 3 print alike, and
    // a plain one of size 4 as one without a size (then 0 is listed too).
    std::vector<int> sizes;
    std::vector<PlacedChar> chars;  // on lines from 0
    int lines = 0;
    int width = 0;  // in 1/120 inch: a framed label's frame, a plain one's longest line
};

// The lines and width a label shows in a cell; a framed label without its extra lines.
struct LabelBox {
    int width;  // in 1/120 inch
    int lines;
};
LabelBox framedBox(const LabelSize& size) noexcept;
// A plain label shows five lines of the length of its longest one.
inline constexpr int plainLines = 5;

// Bytes that are not a label run, with the line (from 1) and the offset of its first byte; the
// message is in the user's language.
struct NotALabelRun : std::runtime_error {
    NotALabelRun(std::uint64_t line, std::uint64_t offset, const std::string& why);
    std::uint64_t line, offset;
};

class LabelRun {
  public:
    using Sink = std::function<void(const RunLabel&)>;
    explicit LabelRun(Sink sink);

    // Fails with NotALabelRun at the first line that belongs to no label.
    void feed(std::span<const char> bytes);
    // The input has ended. True when it ended inside a label, which is then left out.
    bool finish();

    std::uint64_t labels() const noexcept { return labels_; }

  private:
    enum class State {
        between,        // before a label
        plainTop,       // the font code lines above a plain label's salutation
        plainBody,      // name, street, empty line, post code and city, closing lines
        framedUpper,    // inside the frame, above the salutation
        framedLower,    // inside the frame, below it
        framedClosing,  // the bottom border printed: the closing line follows
    };
    void line(std::string_view bytes);
    void startLabel(std::string_view bytes);
    void framedLine(std::string_view bytes);
    void plainEnd();
    void framedEnd();
    void draw(std::string_view bytes);
    void emit();
    // `why` as the source has it, marked for the catalogue.
    [[noreturn]] void refuse(const char* why) const;

    Sink sink_;
    State state_ = State::between;
    std::string pending_;  // the line being read
    std::uint64_t offset_ = 0, lineStart_ = 0, lineNumber_ = 0;
    std::uint64_t labels_ = 0;

    // The label being read.
    std::string fontCode_;
    int topLines_ = 0;        // plain: font code lines; framed: lines above the salutation
    int bodyLines_ = 0;       // plain: lines after the salutation; framed: below it
    int closingLines_ = 0;    // plain: nlqOff lines
    int border_ = 0;          // framed: the right border's column
    bool splitLine_ = false;  // framed: a line whose right border is still to come
    std::string drawn_;       // the bytes of the lines it shows
    RunLabel label_;
};

}  // namespace kartolino::tools
