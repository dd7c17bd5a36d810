#include "tools/VCardFormat.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "platform/Files.h"
#include "tools/ShownValue.h"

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

// Appends the non-empty items, `between` between them.
void appendJoined(std::string& out, std::string_view item, std::string_view between) {
    if (item.empty()) return;
    if (!out.empty()) out += between;
    out += item;
}

// The position of the first `c` outside double quotes, or npos.
std::size_t findOutsideQuotes(std::string_view text, char c, std::size_t from = 0) {
    bool inQuotes = false;
    for (std::size_t i = from; i < text.size(); ++i) {
        if (text[i] == '"') inQuotes = !inQuotes;
        if (!inQuotes && text[i] == c) return i;
    }
    return std::string_view::npos;
}

std::string unquoted(std::string_view value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

// Whether one of the TYPE parameters' values is `type` in any case ("TYPE=work,voice",
// "TYPE=fax;TYPE=work", and the bare "WORK;FAX" of older cards, which the reader files under
// TYPE).
bool hasType(const VCardProperty& property, std::string_view type) {
    bool found = false;
    for (const auto& [name, value] : property.parameters) {
        if (name != "TYPE") continue;
        forEachUnescaped(value, ',',
                         [&](std::string_view t) { found = found || lowerCasedIs(t, type); });
    }
    return found;
}

// PREF=1 is the most preferred; a property without PREF comes after all with one.
int preferenceOf(const VCardProperty& property) {
    for (const auto& [name, value] : property.parameters) {
        if (name == "PREF") return std::max(1, std::atoi(value.c_str()));
    }
    return hasType(property, "pref") ? 1 : 101;  // the vCard 3.0 spelling
}

enum class Telephone { phone, fax, telex };

// By the first of its types that names a fax or a telex.
Telephone kindOf(const VCardProperty& tel) {
    std::optional<Telephone> kind;
    for (const auto& [name, value] : tel.parameters) {
        if (name != "TYPE") continue;
        forEachUnescaped(value, ',', [&](std::string_view type) {
            if (kind) return;
            if (lowerCasedIs(type, "fax")) kind = Telephone::fax;
            for (std::string_view telex : {"x-telex", "telex", "tlx"})
                if (lowerCasedIs(type, telex)) kind = Telephone::telex;
        });
    }
    return kind.value_or(Telephone::phone);
}

std::string telephoneNumber(const VCardProperty& tel) {
    std::string value = unescapeText(tel.value);
    if (lowerCasedIs(std::string_view(value).substr(0, 4), "tel:")) value.erase(0, 4);
    return value;
}

// Of the properties of that name that `fits`, the one with the best preference, the first
// of equals.
template <class Fits>
const VCardProperty* preferred(const VCard& card, std::string_view name, Fits&& fits) {
    const VCardProperty* best = nullptr;
    int bestPreference = 0;
    for (const VCardProperty& p : card.properties) {
        if (p.name != name || !fits(p)) continue;
        const int preference = preferenceOf(p);
        if (best == nullptr || preference < bestPreference) {
            best = &p;
            bestPreference = preference;
        }
    }
    return best;
}

const VCardProperty* first(const VCard& card, std::string_view name) {
    for (const VCardProperty& p : card.properties)
        if (p.name == name) return &p;
    return nullptr;
}

}  // namespace

void appendVCard(std::string& out, const AddressText& a) {
    auto field = [&](Field f) -> const std::string& { return a[indexOf(f)]; };
    appendFolded(out, "BEGIN:VCARD");
    appendFolded(out, "VERSION:4.0");
    std::string fullName = field(Field::firstName);
    if (!fullName.empty() && !field(Field::lastName).empty()) fullName += ' ';
    fullName += field(Field::lastName);
    appendFolded(out, "FN:" + escaped(fullName));
    appendFolded(out, "N:" + escaped(field(Field::lastName)) + ";" +
                          escaped(field(Field::firstName)) + ";;;");
    if (!field(Field::street).empty() || !field(Field::postCode).empty() ||
        !field(Field::city).empty()) {
        appendFolded(out, "ADR:;;" + escaped(field(Field::street)) + ";" +
                              escaped(field(Field::city)) + ";;" + escaped(field(Field::postCode)) +
                              ";");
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

void appendUnescaped(std::string& out, std::string_view value) {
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

void appendComponent(std::string& out, std::string_view value, std::size_t index,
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
    if (inCard_) throw VCardError(current_.number, "the card has no END:VCARD");
}

// Pre: `line` is line lines_.
void VCardReader::physicalLine(std::string_view line) {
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

long VCardReader::cardNumber() const noexcept {
    return inCard_ ? current_.number : cards_ + 1;
}

void VCardReader::tooLong(long line) const {
    throw VCardError(cardNumber(), "line " + std::to_string(line) + " is longer than " +
                                       sizeText(longest_) + ", far more than an address holds");
}

void VCardReader::logicalLine(std::string_view raw) {
    if (raw.find_first_not_of(" \t") == std::string_view::npos) return;
    std::string_view line = raw;
    if (!decoder_.decode(line, converted_)) {
        throw VCardError(cardNumber(), "the text is not valid UTF-8, although earlier text was");
    }
    std::size_t colon = findOutsideQuotes(line, ':');
    if (colon == std::string_view::npos) return;  // not a content line
    std::string_view head = line.substr(0, colon);
    std::string_view value = line.substr(colon + 1);
    std::size_t semicolon = head.find(';');
    std::string_view name = head.substr(0, semicolon);
    if (std::size_t dot = name.rfind('.'); dot != std::string_view::npos)
        name.remove_prefix(dot + 1);  // the group, as in "item1.TEL"

    if (lowerCasedIs(name, "begin") && lowerCasedIs(value, "vcard")) {
        if (inCard_) throw VCardError(current_.number, "the card has no END:VCARD");
        inCard_ = true;
        current_.number = ++cards_;
        used_ = 0;
        cardBytes_ = 0;
        return;
    }
    if (lowerCasedIs(name, "end") && lowerCasedIs(value, "vcard")) {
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
        throw VCardError(current_.number, "the card is longer than " + sizeText(2 * longest_) +
                                              ", far more than an address holds");
    }
    // The properties of the card before are filled anew, their room kept.
    if (used_ == current_.properties.size()) current_.properties.emplace_back();
    VCardProperty& property = current_.properties[used_++];
    property.name = upperCased(name);
    property.value.assign(value);
    property.parameters.clear();
    while (semicolon != std::string_view::npos) {
        std::size_t next = findOutsideQuotes(head, ';', semicolon + 1);
        std::string_view parameter = head.substr(semicolon + 1, next - semicolon - 1);
        std::size_t equals = parameter.find('=');
        if (equals == std::string_view::npos) {
            property.parameters.emplace_back("TYPE", std::string(parameter));
        } else {
            property.parameters.emplace_back(upperCased(parameter.substr(0, equals)),
                                             unquoted(parameter.substr(equals + 1)));
        }
        semicolon = next;
    }
}

CardAddress addressOfCard(const VCard& card) {
    CardAddress out;
    addressOfCard(card, out);
    return out;
}

void addressOfCard(const VCard& card, CardAddress& out) {
    for (std::string& text : out.text) text.clear();
    out.leftOut.clear();
    auto field = [&](Field f) -> std::string& { return out.text[indexOf(f)]; };

    if (const VCardProperty* n = first(card, "N")) {
        appendComponent(field(Field::lastName), n->value, 0, " ");
        appendComponent(field(Field::firstName), n->value, 1, " ");
    }
    if (field(Field::lastName).empty() && field(Field::firstName).empty()) {
        // No N: the full name's last word is taken for the last name; a card of a firm alone
        // gives its name.
        const VCardProperty* fn = first(card, "FN");
        std::string full = fn ? unescapeText(fn->value) : std::string();
        const VCardProperty* org = first(card, "ORG");
        if (full.empty() && org) full = component(org->value, 0, " ");
        std::size_t blank = full.rfind(' ');
        field(Field::lastName) = blank == std::string::npos ? full : full.substr(blank + 1);
        field(Field::firstName) =
            blank == std::string::npos ? std::string() : full.substr(0, blank);
    }

    auto any = [](const VCardProperty&) { return true; };
    if (const VCardProperty* adr = preferred(card, "ADR", any)) {
        std::string& street = field(Field::street);
        appendComponent(street, adr->value, 2, ", ");
        std::string extended = component(adr->value, 1, ", ");
        if (!extended.empty()) street += (street.empty() ? "" : ", ") + extended;
        if (street.empty()) appendComponent(street, adr->value, 0, ", ");  // the post office box
        appendComponent(field(Field::city), adr->value, 3, " ");
        appendComponent(field(Field::postCode), adr->value, 5, " ");
        for (const VCardProperty& other : card.properties) {
            if (&other == adr || other.name != "ADR") continue;
            std::string where;
            appendJoined(where, component(other.value, 2, ", "), " ");
            appendJoined(where, component(other.value, 5, " "), " ");
            appendJoined(where, component(other.value, 3, " "), " ");
            out.leftOut.push_back("ADR \"" + shownValue(where) + "\"");
        }
    }

    const std::pair<Telephone, Field> telephones[] = {{Telephone::phone, Field::phone},
                                                      {Telephone::fax, Field::fax},
                                                      {Telephone::telex, Field::telex}};
    for (const auto& [kind, into] : telephones) {
        auto ofKind = [wanted = kind](const VCardProperty& tel) { return kindOf(tel) == wanted; };
        const VCardProperty* chosen = preferred(card, "TEL", ofKind);
        if (chosen == nullptr) continue;
        field(into) = telephoneNumber(*chosen);
        for (const VCardProperty& other : card.properties) {
            if (&other != chosen && other.name == "TEL" && ofKind(other))
                out.leftOut.push_back("TEL \"" + shownValue(telephoneNumber(other)) + "\"");
        }
    }

    std::string note;
    for (const VCardProperty& p : card.properties) {
        if (p.name != "NOTE") continue;
        if (!note.empty()) note += '\n';
        appendUnescaped(note, p.value);
    }
    const Field remarks[] = {Field::remark1, Field::remark2, Field::remark3};
    std::size_t line = 0;
    for (std::size_t start = 0; !note.empty() && start <= note.size(); ++line) {
        std::size_t end = std::min(note.find('\n', start), note.size());
        std::string_view text = std::string_view(note).substr(start, end - start);
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        if (line < 3) {
            field(remarks[line]) = text;
        } else if (!text.empty()) {
            out.leftOut.push_back("NOTE line " + std::to_string(line + 1) + " \"" +
                                  shownValue(text) + "\"");
        }
        start = end + 1;
    }
}

}  // namespace kartolino::tools
