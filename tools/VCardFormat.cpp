#include "tools/VCardFormat.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "platform/Files.h"
#include "tools/ExportHeaders.h"
#include "tools/Translation.h"
#include "tools/VCardEncoding.h"

namespace kartolino::tools {

namespace {

constexpr std::size_t foldAfter = 75;  // bytes of a line, without its CR LF
constexpr std::string_view utf8Mark = "\xEF\xBB\xBF";

bool isContinuation(unsigned char byte) noexcept {
    return (byte & 0xC0) == 0x80;
}

// A line that begins with a blank or a tab continues the one before it (unfolding).
bool folds(std::string_view line) noexcept {
    return !line.empty() && (line.front() == ' ' || line.front() == '\t');
}

// A content line, folded: no line longer than 75 bytes, a UTF-8 character never split.
void appendFolded(std::string& out, std::string_view line) {
    std::size_t limit = foldAfter;
    while (line.size() > limit) {
        std::size_t cut = limit;
        while (cut > 0 && isContinuation(static_cast<unsigned char>(line[cut]))) --cut;
        out.append(line.substr(0, cut));
        out += "\r\n ";
        line.remove_prefix(cut);
        limit = foldAfter - 1;  // the blank that folds counts
    }
    out.append(line);
    out += "\r\n";
}

// A text value with backslash, comma, semicolon and line break escaped.
std::string escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == ',' || c == ';') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

// Calls each(part) for every part of `text` between the `separator`s that no backslash
// escapes, the escapes kept in the parts.
template <class Each>
void forEachUnescaped(std::string_view text, char separator, Each&& each) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == separator) {
            each(text.substr(start, i - start));
            start = i + 1;
        }
    }
    each(text.substr(start));
}

// Appends `item` unless it is empty, `between` after what `out` holds already.
void appendJoined(std::string& out, std::string_view item, std::string_view between) {
    if (item.empty()) return;
    if (!out.empty()) out += between;
    out += item;
}

// The name that a card shows (FN), which no card is without: the first and the last name; for
// an address without names, which the card then says stands for a place, the street with
// the post code and the city, else the first field that holds anything. The import takes no
// name from a place's FN, so that the address comes back as it was.
std::string fullNameOf(const AddressText& a, const PostCodeAndCity& place) {
    auto field = [&](Field f) -> const std::string& { return a[indexOf(f)]; };
    std::string name = field(Field::firstName);
    appendJoined(name, field(Field::lastName), " ");
    if (!name.empty()) return name;
    std::string city(place.postCode);
    appendJoined(city, place.city, " ");
    appendJoined(name, field(Field::street), ", ");
    appendJoined(name, city, ", ");
    for (Field f :
         {Field::phone, Field::telex, Field::fax, Field::remark1, Field::remark2, Field::remark3})
        if (name.empty()) name = field(f);
    return name.empty() ? "-" : name;
}

}  // namespace

void appendVCard(std::string& out, const AddressText& a) {
    auto field = [&](Field f) -> const std::string& { return a[indexOf(f)]; };
    const PostCodeAndCity place = postCodeAndCity(field(Field::postCode), field(Field::city));
    appendFolded(out, "BEGIN:VCARD");
    appendFolded(out, "VERSION:4.0");
    appendFolded(out, "FN:" + escaped(fullNameOf(a, place)));
    if (field(Field::firstName).empty() && field(Field::lastName).empty())
        appendFolded(out, "KIND:location");
    appendFolded(out, "N:" + escaped(field(Field::lastName)) + ";" +
                          escaped(field(Field::firstName)) + ";;;");
    if (!field(Field::street).empty() || !place.postCode.empty() || !place.city.empty()) {
        appendFolded(out, "ADR:;;" + escaped(field(Field::street)) + ";" + escaped(place.city) +
                              ";;" + escaped(place.postCode) + ";");
    }
    const std::pair<Field, std::string_view> telephones[] = {
        {Field::phone, "voice"}, {Field::fax, "fax"}, {Field::telex, "x-telex"}};
    for (const auto& [f, type] : telephones) {
        if (field(f).empty()) continue;
        appendFolded(out, "TEL;VALUE=text;TYPE=" + std::string(type) + ":" + escaped(field(f)));
    }
    // The three remarks, one per line; empty ones at the end are left out.
    std::string note;
    std::size_t lastRemark = 0;
    const Field remarks[] = {Field::remark1, Field::remark2, Field::remark3};
    for (std::size_t i = 0; i < 3; ++i)
        if (!field(remarks[i]).empty()) lastRemark = i + 1;
    for (std::size_t i = 0; i < lastRemark; ++i) {
        if (i > 0) note += '\n';
        note += field(remarks[i]);
    }
    if (!note.empty()) appendFolded(out, "NOTE:" + escaped(note));
    appendFolded(out, "END:VCARD");
}

static void appendUnescaped(std::string& out, std::string_view value) {
    for (std::size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        if (c != '\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        char next = value[++i];
        out += next == 'n' || next == 'N' ? '\n' : next;
    }
}

std::string unescapeText(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    appendUnescaped(out, value);
    return out;
}

static void appendComponent(std::string& out, std::string_view value, std::size_t index,
                            std::string_view between) {
    const std::size_t start = out.size();
    std::size_t at = 0;
    forEachUnescaped(value, ';', [&](std::string_view part) {
        if (at++ != index) return;
        forEachUnescaped(part, ',', [&](std::string_view item) {
            if (item.empty()) return;
            if (out.size() > start) out += between;
            appendUnescaped(out, item);
        });
    });
}

std::string component(std::string_view value, std::size_t index, std::string_view between) {
    std::string out;
    appendComponent(out, value, index, between);
    return out;
}

void componentsOf(std::string_view value, std::span<std::string_view> parts) {
    std::size_t at = 0;
    forEachUnescaped(value, ';', [&](std::string_view part) {
        if (at < parts.size()) parts[at++] = part;
    });
    for (; at < parts.size(); ++at) parts[at] = {};
}

VCardReader::VCardReader(Card card, std::size_t longest)
    : card_(std::move(card)), longest_(longest) {}

void VCardReader::feed(std::string_view bytes) {
    if (atStart_) {
        partial_ += bytes;
        if (partial_.size() < utf8Mark.size() && std::string_view(utf8Mark).starts_with(partial_))
            return;  // too short yet to tell a byte-order mark
        atStart_ = false;
        std::string held = std::move(partial_);
        partial_.clear();
        std::string_view rest = held;
        if (rest.starts_with(utf8Mark)) {
            byteOrderMark_ = true;
            decoder_.assumeUtf8();
            rest.remove_prefix(utf8Mark.size());
        }
        feed(rest);
        return;
    }
    while (!bytes.empty()) {
        std::size_t end = bytes.find('\n');
        if (end == std::string_view::npos) {
            partial_ += bytes;
            // Where it ends, a CR may go.
            if (partial_.size() > longest_ + 1)
                tooLong(folds(partial_) && !logical_.empty() ? logicalLine_ : lines_ + 1);
            return;
        }
        partial_ += bytes.substr(0, end);
        bytes.remove_prefix(end + 1);
        ++lines_;
        if (!partial_.empty() && partial_.back() == '\r') partial_.pop_back();
        physicalLine(partial_);
        partial_.clear();
    }
}

void VCardReader::finish() {
    if (atStart_) {
        atStart_ = false;
        std::string held = std::move(partial_);
        partial_.clear();
        feed(held);
    }
    if (!partial_.empty()) {
        ++lines_;
        if (partial_.back() == '\r') partial_.pop_back();
        physicalLine(partial_);
        partial_.clear();
    }
    logicalLine(logical_);
    logical_.clear();
    if (inCard_) throw VCardError(VCardError::At::card, current_.number, noEnd());
}

// Pre: `line` is line lines_.
void VCardReader::physicalLine(std::string_view line) {
    if (!logical_.empty()) {
        // A quoted-printable value goes on after a soft line break, the next line whole; the
        // lines of a BASE64 value (a photo, which no field takes) are passed over.
        if (continuesQuotedPrintable(logical_, line)) {
            if (logical_.size() + line.size() > longest_) tooLong(logicalLine_);
            appendQuotedPrintableLine(logical_, line);
            return;
        }
        if (continuesBase64(logical_, line)) return;
    }
    if (folds(line)) {
        if (logical_.empty()) logicalLine_ = lines_;
        if (logical_.size() + line.size() - 1 > longest_) tooLong(logicalLine_);
        logical_.append(line.substr(1));
        return;
    }
    if (line.size() > longest_) tooLong(lines_);
    logicalLine(logical_);
    logical_.assign(line);
    logicalLine_ = lines_;
}

void VCardReader::tooLong(long line) const {
    throw VCardError(VCardError::At::line, line,
                     formatted(_("a line longer than %s, far more than an address holds"),
                               sizeText(longest_).c_str()));
}

void VCardReader::logicalLine(std::string_view raw) {
    if (raw.find_first_not_of(" \t") == std::string_view::npos) return;
    std::size_t colon = findOutsideQuotes(raw, ':');
    if (colon == std::string_view::npos) return;  // not a content line
    std::string_view head = raw.substr(0, colon);
    std::string_view name = head.substr(0, head.find(';'));
    if (std::size_t dot = name.rfind('.'); dot != std::string_view::npos)
        name.remove_prefix(dot + 1);  // the group, as in "item1.TEL"
    const std::string_view rawValue = raw.substr(colon + 1);

    if (lowerCasedIs(name, "begin") && lowerCasedIs(rawValue, "vcard")) {
        if (inCard_) throw VCardError(VCardError::At::card, current_.number, noEnd());
        inCard_ = true;
        current_.number = ++cards_;
        used_ = 0;
        cardBytes_ = 0;
        return;
    }
    if (lowerCasedIs(name, "end") && lowerCasedIs(rawValue, "vcard")) {
        if (!inCard_) return;
        inCard_ = false;
        current_.properties.resize(used_);
        card_(current_);
        return;
    }
    if (!inCard_) return;
    // A card may hold one line of the longest and a few more; each line counts with its line
    // end, as a property of nothing takes room too.
    cardBytes_ += raw.size() + 1;
    if (cardBytes_ > 2 * longest_) {
        throw VCardError(VCardError::At::card, current_.number,
                         formatted(_("the card is longer than %s, far more than an address holds"),
                                   sizeText(2 * longest_).c_str()));
    }
    // The properties of the card before are filled anew, their room kept.
    if (used_ == current_.properties.size()) current_.properties.emplace_back();
    VCardProperty& property = current_.properties[used_++];
    property.name.assign(name);
    for (char& c : property.name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    parametersOfHead(head, property.parameters);
    // A line that names the character set of its value keeps its bytes for the value's decoding
    // (decodedValue); the others are in the file's encoding, which they tell.
    std::string_view line = raw;
    if (codingOf(property.parameters).charset == Charset::unnamed) {
        if (!decoder_.decode(line, converted_)) {
            throw VCardError(VCardError::At::line, logicalLine_,
                             _("the text is not valid UTF-8, although earlier text was"));
        }
        if (line.data() != raw.data()) {  // converted: the parameters may hold such text too
            colon = findOutsideQuotes(line, ':');
            parametersOfHead(line.substr(0, colon), property.parameters);
        }
    }
    property.value.assign(line.substr(colon + 1));
}

const char* VCardReader::noEnd() noexcept {
    return _("the card has no END:VCARD");
}

}  // namespace kartolino::tools
