#include "platform/FrameWriter.h"

#include <string_view>
#include <utility>

#include "platform/Cp437.h"

namespace kartolino {

CursesStyle cursesStyle(std::uint8_t attribute, bool sixteenColours) noexcept {
    Cell cell{' ', attribute};
    CursesStyle style;
    style.background = cursesColour(cell.background());
    if (sixteenColours) {
        style.foreground = cursesColour(cell.foreground());
    } else {
        style.foreground = cursesColour(cell.foreground() & 7);
        style.bold = (cell.foreground() & 8) != 0;
    }
    style.blink = cell.blinks();
    return style;
}

namespace {

// Byte 0 has no glyph of its own and shows as a blank.
std::string_view glyphOf(std::uint8_t ch) noexcept {
    return ch == 0 ? std::string_view(" ") : cp437::glyphs[ch];
}

bool isBlank(const Cell& cell) noexcept {
    return cell.ch == ' ' || cell.ch == 0;
}

}  // namespace

FrameWriter::FrameWriter(TerminalCodes codes) : codes_(std::move(codes)) {
    for (std::size_t a = 0; a < styles_.size(); ++a) {
        auto attribute = static_cast<std::uint8_t>(a);
        Style& style = styles_[a];
        if (codes_.colours == TerminalCodes::Colours::none) {
            // Without colours: light backgrounds reversed, bright foregrounds bold.
            Cell cell{' ', attribute};
            style.colours = CursesStyle{0, 0, (cell.foreground() & 8) != 0, cell.blinks()};
            style.reverse = cell.background() != 0;
        } else {
            style.colours =
                cursesStyle(attribute, codes_.colours == TerminalCodes::Colours::sixteen);
        }
    }
}

void FrameWriter::setTerminalSize(int rows, int columns) noexcept {
    terminalRows_ = rows;
    terminalColumns_ = columns;
}

void FrameWriter::forget() noexcept {
    shownValid_ = false;
    cursorRow_ = cursorColumn_ = 0;
    style_.reset();
    plain_ = false;
    cursorVisible_.reset();
    cursorShape_ = nullptr;
}

bool FrameWriter::differs(const Screen& wanted, int row, int column) const {
    return !shownValid_ || wanted.cellAt(row, column) != shown_.cellAt(row, column);
}

std::string FrameWriter::frame(const Screen& wanted) {
    std::string out;
    // Hidden before anything is drawn, so that it does not run along with the drawing.
    if (!wanted.cursor().visible) hideCursor(out);
    if (!shownValid_) {
        out += codes_.resetAttributes;
        style_.reset();
        plain_ = true;
        out += codes_.clearScreen;  // also homes the cursor
        cursorRow_ = cursorColumn_ = codes_.clearScreen.empty() ? 0 : 1;
    }
    for (int row = 1; row <= screenRows; ++row) {
        for (int column = 1; column <= screenColumns; ++column) {
            if (!differs(wanted, row, column)) continue;
            int last = column;
            while (last < screenColumns && differs(wanted, row, last + 1)) ++last;
            writeRun(out, wanted, row, column, last);
            column = last;
        }
    }
    if (wanted.cursor().visible) showCursorAt(out, wanted);
    shown_ = wanted;
    shownValid_ = true;
    return out;
}

// Pre: cells `first` to `last` of `row` differ from what the terminal shows.
void FrameWriter::writeRun(std::string& out, const Screen& wanted, int row, int first, int last) {
    moveTo(out, wanted, row, first);
    for (int column = first; column <= last;) {
        const Cell& cell = wanted.cellAt(row, column);
        if (codes_.eraseCells && isBlank(cell)) {
            // A stretch of blanks in one colour is erased rather than written, where that
            // (with the move behind it) is shorter.
            int end = column;
            while (end < last && isBlank(wanted.cellAt(row, end + 1)) &&
                   wanted.cellAt(row, end + 1).attr == cell.attr)
                ++end;
            int cells = end - column + 1;
            std::string erase = codes_.eraseCells(cells);
            std::size_t cost = erase.size();
            if (end < last) cost += moveCode(wanted, row, end + 1).size();  // from `column`
            if (cost < static_cast<std::size_t>(cells)) {
                setStyle(out, styles_[cell.attr]);
                out += erase;  // the cursor stays where it is
                if (end < last) moveTo(out, wanted, row, end + 1);
                column = end + 1;
                continue;
            }
        }
        writeCell(out, wanted, row, column);
        ++column;
    }
}

// Pre: the cursor stands at `row`, `column`.
void FrameWriter::writeCell(std::string& out, const Screen& wanted, int row, int column) {
    const Cell& cell = wanted.cellAt(row, column);
    bool lastCell = row == terminalRows_ && column == terminalColumns_;
    if (lastCell && codes_.wrapsAtOnce) {
        // The terminal's bottom right cell would scroll the screen: written with the auto
        // margins off, or left alone where they cannot be switched off.
        if (codes_.autoMarginsOff.empty() || codes_.autoMarginsOn.empty()) return;
        setStyle(out, styles_[cell.attr]);
        out += codes_.autoMarginsOff;
        out += glyphOf(cell.ch);
        out += codes_.autoMarginsOn;
        cursorRow_ = cursorColumn_ = 0;
        return;
    }
    setStyle(out, styles_[cell.attr]);
    out += glyphOf(cell.ch);
    // After the last column the terminal waits to wrap, or has wrapped: either way the next
    // move is an absolute one.
    if (column == terminalColumns_)
        cursorRow_ = cursorColumn_ = 0;
    else
        ++cursorColumn_;
}

void FrameWriter::setStyle(std::string& out, const Style& style) {
    if (style_ && *style_ == style) return;
    const CursesStyle& next = style.colours;
    // Bold, blink and reverse are switched off only all together, with everything else.
    bool reset = !style_ || (style_->colours.bold && !next.bold) ||
                 (style_->colours.blink && !next.blink) || (style_->reverse && !style.reverse);
    if (reset && !(plain_ && !style_)) out += codes_.resetAttributes;
    bool fromPlain = reset;
    auto turnOn = [&](bool wanted, bool had, const std::string& code) {
        if (wanted && (fromPlain || !had)) out += code;
    };
    turnOn(next.bold, style_ && style_->colours.bold, codes_.bold);
    turnOn(next.blink, style_ && style_->colours.blink, codes_.blink);
    turnOn(style.reverse, style_ && style_->reverse, codes_.reverse);
    if (codes_.colours != TerminalCodes::Colours::none) {
        if (fromPlain || style_->colours.foreground != next.foreground)
            out += codes_.foreground(next.foreground);
        if (fromPlain || style_->colours.background != next.background)
            out += codes_.background(next.background);
    }
    style_ = style;
    plain_ = false;
}

// The shortest way from where the cursor stands: an absolute move, a move along the row, or
// the cells in between written again where they already show what they should in the colours
// in force.
std::string FrameWriter::moveCode(const Screen& wanted, int row, int column) const {
    if (cursorRow_ == row && cursorColumn_ == column) return {};
    std::string best = codes_.cursorTo(row, column);
    if (cursorRow_ != row || cursorColumn_ == 0) return best;
    auto consider = [&best](std::string code) {
        if (code.size() < best.size()) best = std::move(code);
    };
    if (codes_.columnTo) consider(codes_.columnTo(column));
    if (column <= cursorColumn_) return best;
    if (codes_.forward) consider(codes_.forward(column - cursorColumn_));
    if (!shownValid_ || !style_) return best;
    std::string cells;
    for (int c = cursorColumn_; c < column; ++c) {
        const Cell& cell = wanted.cellAt(row, c);
        if (cell != shown_.cellAt(row, c) || styles_[cell.attr] != *style_) return best;
        cells += glyphOf(cell.ch);
        if (cells.size() >= best.size()) return best;
    }
    return cells;
}

void FrameWriter::moveTo(std::string& out, const Screen& wanted, int row, int column) {
    out += moveCode(wanted, row, column);
    cursorRow_ = row;
    cursorColumn_ = column;
}

void FrameWriter::hideCursor(std::string& out) {
    if (cursorVisible_ == false) return;
    out += codes_.hideCursor;
    cursorVisible_ = false;
    hidCursor_ = true;
}

void FrameWriter::showCursorAt(std::string& out, const Screen& wanted) {
    const CursorState& cursor = wanted.cursor();
    moveTo(out, wanted, cursor.row, cursor.column);
    if (cursorVisible_ != true) {
        out += codes_.showCursor;
        cursorVisible_ = true;
    }
    // Scan lines 7 to 8 of the eight-line cell are the underline; one reaching higher is a block.
    const std::string* shape =
        cursor.startLine >= 5 ? &codes_.underlineCursor : &codes_.blockCursor;
    if (shape != cursorShape_) {
        out += *shape;
        cursorShape_ = shape;
        if (!shape->empty()) shapeSent_ = true;
    }
}

std::string FrameWriter::notice(const std::vector<std::string>& lines) {
    std::string out = codes_.resetAttributes;
    hideCursor(out);
    out += codes_.clearScreen;
    for (std::size_t i = 0; i < lines.size() && static_cast<int>(i) < terminalRows_; ++i) {
        out += codes_.cursorTo(static_cast<int>(i) + 1, 1);
        out += lines[i];
    }
    forget();
    cursorVisible_ = false;
    plain_ = true;
    return out;
}

std::string FrameWriter::release() {
    std::string out = codes_.resetAttributes;
    if (hidCursor_) out += codes_.showCursor;
    if (shapeSent_) out += codes_.defaultCursor;
    hidCursor_ = shapeSent_ = false;
    forget();
    return out;
}

}  // namespace kartolino
