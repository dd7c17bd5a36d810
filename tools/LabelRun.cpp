#include "tools/LabelRun.h"

#include <algorithm>

#include "platform/Cp437.h"
#include "tools/Translation.h"

namespace kartolino::tools {

namespace {

// What the label printing puts on its lines, besides the address.
constexpr std::string_view lineEnd = "\r\n";
constexpr std::string_view framedSalutation = "Herrn/Frau/Firma "_cp;
constexpr std::string_view plainSalutation = "    Herrn/Frau/Firma"_cp;
constexpr std::string_view leftBorder = "║ "_cp;
constexpr char rightBorder = "║"_cp.front();
constexpr char horizontal = "═"_cp.front();
constexpr char topLeft = "╔"_cp.front(), topRight = "╗"_cp.front();
constexpr char bottomLeft = "╚"_cp.front(), bottomRight = "╝"_cp.front();
// The framed salutation line's border stands 7 columns further right in the bytes: the
// condensed salutation takes less room on paper than its 17 columns.
constexpr int salutationShift = 7;
// No label line comes near this; a longer one ends the reading at once.
constexpr std::size_t longestLine = 160;

bool printable(std::string_view bytes) noexcept {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 32; });
}

std::string horizontalBorder(char left, int borderColumn, char right) {
    return left + std::string(static_cast<std::size_t>(borderColumn - 2), horizontal) + right;
}

bool isBorderColumn(int column) noexcept {
    return std::any_of(labelSizes.begin(), labelSizes.end(),
                       [column](const LabelSize& s) { return s.borderColumn == column; });
}

int sizeNumber(const LabelSize& size) noexcept {
    return static_cast<int>(&size - labelSizes.data()) + 1;
}

// The filler lines that a framed label has above its salutation (the top border is one of the
// topLines) and below its post code line (the bottom border and the closing line are two of
// the bottomLines + 1).
int upperFillers(const LabelSize& size) noexcept {
    return std::max(size.topLines - 1, 0);
}
int lowerFillers(const LabelSize& size) noexcept {
    return std::max(size.bottomLines - 1, 0);
}

// The characters of the lines as the printer puts them on paper.
class Collect : public PageSink {
  public:
    explicit Collect(std::vector<PlacedChar>& chars) : chars_(chars) {}
    void line(int lineOnPage, std::span<const PrintedChar> chars) override {
        for (const PrintedChar& c : chars) chars_.push_back({lineOnPage, c});
    }
    void pageEnd(int) override {}

  private:
    std::vector<PlacedChar>& chars_;
};

// The first bytes of a line that may begin a label: a font code, a frame or the salutation.
bool startsLikeALabel(std::string_view bytes) noexcept {
    if (nlqOn.starts_with(bytes)) return true;
    if (bytes.starts_with(nlqOn)) bytes.remove_prefix(nlqOn.size());
    return bytes.empty() || bytes.front() == topLeft || bytes.starts_with(condensedOn);
}

}  // namespace

LabelBox framedBox(const LabelSize& size) noexcept {
    // Top border, upper fillers, the five address lines, lower fillers, bottom border.
    return {size.borderColumn * normalPitch, upperFillers(size) + 5 + lowerFillers(size) + 2};
}

NotALabelRun::NotALabelRun(std::uint64_t atLine, std::uint64_t atOffset, const std::string& why)
    : std::runtime_error(formatted(_("line %llu (byte %llu) %s"),
                                   static_cast<unsigned long long>(atLine),
                                   static_cast<unsigned long long>(atOffset), why.c_str())),
      line(atLine),
      offset(atOffset) {}

LabelRun::LabelRun(Sink sink) : sink_(std::move(sink)) {}

void LabelRun::feed(std::span<const char> bytes) {
    for (char c : bytes) {
        if (pending_.empty()) lineStart_ = offset_;
        ++offset_;
        if (c != '\n') {
            pending_ += c;
            if (pending_.size() > longestLine) {
                ++lineNumber_;
                refuse(N_("is longer than any line of a label"));
            }
            continue;
        }
        ++lineNumber_;
        if (pending_.empty() || pending_.back() != '\r') refuse(N_("does not end with CR LF"));
        pending_.pop_back();
        line(pending_);
        pending_.clear();
    }
}

void LabelRun::line(std::string_view bytes) {
    switch (state_) {
        case State::between:
            startLabel(bytes);
            return;
        case State::plainTop:
            if (bytes == fontCode_) {
                if (++topLines_ > labelSizes[4].topLines) refuse(N_("is one feed line too many"));
                return;
            }
            if (bytes !=
                std::string(condensedOn) + std::string(plainSalutation) + std::string(condensedOff))
                refuse(N_("is not the salutation line of a label"));
            draw(bytes);
            state_ = State::plainBody;
            return;
        case State::plainBody:
            // Name, street, the empty line, post code and city; then the closing lines.
            if (bodyLines_ < 4) {
                const bool empty = bodyLines_ == 2;
                if (empty ? !bytes.empty() : !bytes.starts_with("  ") || !printable(bytes))
                    refuse(N_("is not an address line of a plain label"));
                draw(bytes);
                ++bodyLines_;
                return;
            }
            if (bytes == nlqOff) {
                ++closingLines_;
                return;
            }
            if (closingLines_ == 0) refuse(N_("is not the closing line of a plain label"));
            plainEnd();
            startLabel(bytes);
            return;
        case State::framedUpper:
        case State::framedLower:
            framedLine(bytes);
            return;
        case State::framedClosing:
            if (bytes != nlqOff) refuse(N_("is not the closing line of a framed label"));
            framedEnd();
            return;
    }
}

// Pre: no label is being read.
void LabelRun::startLabel(std::string_view bytes) {
    label_ = RunLabel{};
    drawn_.clear();
    topLines_ = bodyLines_ = closingLines_ = 0;
    splitLine_ = false;
    fontCode_ = bytes.starts_with(nlqOn) ? std::string(nlqOn) : std::string();
    const std::string_view rest = bytes.substr(fontCode_.size());
    if (!rest.empty() && rest.front() == topLeft) {
        border_ = static_cast<int>(rest.size());
        if (!isBorderColumn(border_) || rest != horizontalBorder(topLeft, border_, topRight))
            refuse(N_("is not the top border of a label"));
        label_.framed = true;
        draw(bytes);
        state_ = State::framedUpper;
        return;
    }
    if (rest ==
        std::string(condensedOn) + std::string(plainSalutation) + std::string(condensedOff)) {
        draw(bytes);  // a plain label without lines above its salutation
        state_ = State::plainBody;
        return;
    }
    if (!rest.empty()) refuse(N_("is not the start of a label"));
    topLines_ = 1;
    state_ = State::plainTop;
}

void LabelRun::framedLine(std::string_view bytes) {
    const auto w = static_cast<std::size_t>(border_);
    if (splitLine_) {
        // The right border of the line before, on a line of its own.
        if (bytes != std::string(w - 1, ' ') + rightBorder)
            refuse(N_("is not the right border of a framed label"));
        draw(bytes);
        splitLine_ = false;
        return;
    }
    if (state_ == State::framedUpper) {
        const std::string salutation =
            std::string(leftBorder) + std::string(condensedOn) + std::string(framedSalutation) +
            std::string(condensedOff) +
            std::string(w - leftBorder.size() - framedSalutation.size() - 1, ' ') +
            std::string(static_cast<std::size_t>(salutationShift), ' ') + rightBorder;
        if (bytes == salutation) {
            draw(bytes);
            state_ = State::framedLower;
            return;
        }
        if (bytes.size() != w || !bytes.starts_with(leftBorder) || bytes.back() != rightBorder ||
            !printable(bytes))
            refuse(N_("is not a line of a framed label"));
        ++topLines_;
        draw(bytes);
        return;
    }
    if (bytes == horizontalBorder(bottomLeft, border_, bottomRight)) {
        draw(bytes);
        state_ = State::framedClosing;
        return;
    }
    // A text that reaches the border's column pushes the border onto the next line.
    if (!bytes.starts_with(leftBorder) || !printable(bytes) || bytes.size() < w)
        refuse(N_("is not a line of a framed label"));
    splitLine_ = bytes.size() > w || bytes.back() != rightBorder;
    ++bodyLines_;
    draw(bytes);
}

void LabelRun::plainEnd() {
    for (const LabelSize& size : labelSizes) {
        if (size.topLines == topLines_ && size.bottomLines + 1 == closingLines_)
            label_.sizes.push_back(sizeNumber(size));
    }
    if (noLabelSize.topLines == topLines_ && noLabelSize.bottomLines + 1 == closingLines_)
        label_.sizes.push_back(0);
    if (label_.sizes.empty()) refuse(N_("follows a plain label of no label size"));
    emit();
}

void LabelRun::framedEnd() {
    for (const LabelSize& size : labelSizes) {
        if (size.borderColumn == border_ && upperFillers(size) == topLines_ &&
            4 + lowerFillers(size) == bodyLines_)
            label_.sizes.push_back(sizeNumber(size));
    }
    if (label_.sizes.empty()) refuse(N_("ends a framed label of no label size"));
    emit();
}

void LabelRun::draw(std::string_view bytes) {
    drawn_ += bytes;
    drawn_ += lineEnd;
    ++label_.lines;
}

void LabelRun::emit() {
    Collect collect(label_.chars);
    EscpReader reader({label_.lines + 1, label_.lines + 1}, collect, nullptr);
    reader.feed(drawn_);
    reader.finish();
    if (label_.framed) {
        label_.width = border_ * normalPitch;
    } else {
        for (const PlacedChar& p : label_.chars)
            if (!isBlank(p.c.byte)) label_.width = std::max(label_.width, p.c.x + p.c.width());
    }
    label_.number = ++labels_;
    sink_(label_);
    state_ = State::between;
}

bool LabelRun::finish() {
    const bool cutLine = !pending_.empty();
    const bool afterLabel =
        state_ == State::between || (state_ == State::plainBody && closingLines_ > 0);
    std::string_view cut = pending_;
    if (cut.ends_with('\r')) cut.remove_suffix(1);  // cut off between CR and LF
    if (cutLine && afterLabel && !startsLikeALabel(cut)) {
        ++lineNumber_;
        refuse(N_("is not the start of a label"));
    }
    switch (state_) {
        case State::between:
            return cutLine;
        case State::plainBody:
            if (bodyLines_ < 4 || closingLines_ == 0) return true;
            // Fewer closing lines than its size has: the print was cut off inside them.
            for (const LabelSize& size : labelSizes) {
                if (size.topLines == topLines_ && size.bottomLines + 1 > closingLines_) return true;
            }
            plainEnd();
            return cutLine;
        default:
            return true;
    }
}

void LabelRun::refuse(const char* why) const {
    throw NotALabelRun(lineNumber_, lineStart_, _(why));
}

}  // namespace kartolino::tools
