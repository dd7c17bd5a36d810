#include "tools/VCardFormat.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "platform/Files.h"

namespace kartolino::tools {

namespace {

constexpr std::size_t foldAfter = 75;  // bytes of a line, without its CR LF
constexpr std::string_view utf8Mark = "\xEF\xBB\xBF";

bool isContinuation(unsigned char byte) noexcept {
    return (byte & 0xC0) == 0x80;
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

std::string joined(const std::vector<std::string>& items, std::string_view between) {
    std::string out;
    for (const std::string& item : items) {
        if (item.empty()) continue;
        if (!out.empty()) out += between;
        out += item;
    }
    return out;
}

// Splits at `separator` where no backslash escapes it, keeping the escapes in the parts.
std::vector<std::string_view> splitUnescaped(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == separator) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    parts.push_back(text.substr(start));
    return parts;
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

// The values of all TYPE parameters, in lower case ("TYPE=work,voice", "TYPE=fax;TYPE=work",
// and the bare "WORK;FAX" of older cards, which the reader files under TYPE).
std::vector<std::string> typesOf(const VCardProperty& property) {
    std::vector<std::string> types;
    for (const auto& [name, value] : property.parameters) {
        if (name != "TYPE") continue;
        for (std::string_view type : splitUnescaped(value, ',')) types.push_back(lowerCased(type));
    }
    return types;
}

// PREF=1 is the most preferred; a property without PREF comes after all with one.
int preferenceOf(const VCardProperty& property) {
    for (const auto& [name, value] : property.parameters) {
        if (name == "PREF") return std::max(1, std::atoi(value.c_str()));
    }
    for (const std::string& type : typesOf(property)) {
        if (type == "pref") return 1;  // the vCard 3.0 spelling
    }
    return 101;
}

enum class Telephone { phone, fax, telex };

Telephone kindOf(const VCardProperty& tel) {
    for (const std::string& type : typesOf(tel)) {
        if (type == "fax") return Telephone::fax;
        if (type == "x-telex" || type == "telex" || type == "tlx") return Telephone::telex;
    }
    return Telephone::phone;
}

std::string telephoneNumber(const VCardProperty& tel) {
    std::string value = unescapeText(tel.value);
    if (lowerCased(value.substr(0, 4)) == "tel:") value.erase(0, 4);
    return value;
}

// Of the properties, the one with the best preference, the first of equals.
const VCardProperty* preferred(const std::vector<const VCardProperty*>& properties) {
    const VCardProperty* best = nullptr;
    for (const VCardProperty* p : properties)
        if (best == nullptr || preferenceOf(*p) < preferenceOf(*best)) best = p;
    return best;
}

std::string component(const std::vector<std::vector<std::string>>& parts, std::size_t i,
                      std::string_view between) {
    return i < parts.size() ? joined(parts[i], between) : std::string();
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

std::string unescapeText(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        if (c != '\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        char next = value[++i];
        out += next == 'n' || next == 'N' ? '\n' : next;
    }
    return out;
}

std::vector<std::vector<std::string>> structuredValue(std::string_view value) {
    std::vector<std::vector<std::string>> components;
    for (std::string_view part : splitUnescaped(value, ';')) {
        std::vector<std::string> items;
        for (std::string_view item : splitUnescaped(part, ',')) items.push_back(unescapeText(item));
        components.push_back(std::move(items));
    }
    return components;
}

VCardReader::VCardReader(Card card) : card_(std::move(card)) {}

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
            return;
        }
        partial_ += bytes.substr(0, end);
        bytes.remove_prefix(end + 1);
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
        if (partial_.back() == '\r') partial_.pop_back();
        physicalLine(partial_);
        partial_.clear();
    }
    logicalLine(logical_);
    logical_.clear();
    if (inCard_) throw VCardError(current_.number, "the card has no END:VCARD");
}

// A line that begins with a blank or a tab continues the one before it (unfolding).
void VCardReader::physicalLine(std::string_view line) {
    if (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
        logical_.append(line.substr(1));
        return;
    }
    logicalLine(logical_);
    logical_.assign(line);
}

void VCardReader::logicalLine(std::string_view raw) {
    if (raw.find_first_not_of(" \t") == std::string_view::npos) return;
    std::string text;
    if (!decoder_.toUtf8(raw, text)) {
        throw VCardError(inCard_ ? current_.number : cards_ + 1,
                         "the text is not valid UTF-8, although earlier text was");
    }
    std::string_view line = text;
    std::size_t colon = findOutsideQuotes(line, ':');
    if (colon == std::string_view::npos) return;  // not a content line
    std::string_view head = line.substr(0, colon);
    VCardProperty property;
    property.value = line.substr(colon + 1);
    std::size_t semicolon = head.find(';');
    std::string_view name = head.substr(0, semicolon);
    if (std::size_t dot = name.rfind('.'); dot != std::string_view::npos)
        name.remove_prefix(dot + 1);  // the group, as in "item1.TEL"
    property.name = upperCased(name);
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

    const std::string value = upperCased(property.value);
    if (property.name == "BEGIN" && value == "VCARD") {
        if (inCard_) throw VCardError(current_.number, "the card has no END:VCARD");
        inCard_ = true;
        current_ = VCard{++cards_, {}};
    } else if (property.name == "END" && value == "VCARD") {
        if (!inCard_) return;
        inCard_ = false;
        card_(current_);
    } else if (inCard_) {
        current_.properties.push_back(std::move(property));
    }
}

CardAddress addressOfCard(const VCard& card) {
    CardAddress out;
    auto set = [&](Field f, std::string value) { out.text[indexOf(f)] = std::move(value); };
    std::vector<const VCardProperty*> names, fullNames, organisations, addresses, notes;
    std::vector<const VCardProperty*> telephones[3];
    for (const VCardProperty& p : card.properties) {
        if (p.name == "N") names.push_back(&p);
        if (p.name == "FN") fullNames.push_back(&p);
        if (p.name == "ORG") organisations.push_back(&p);
        if (p.name == "ADR") addresses.push_back(&p);
        if (p.name == "NOTE") notes.push_back(&p);
        if (p.name == "TEL") telephones[static_cast<int>(kindOf(p))].push_back(&p);
    }

    if (!names.empty()) {
        auto n = structuredValue(names.front()->value);
        set(Field::lastName, component(n, 0, " "));
        set(Field::firstName, component(n, 1, " "));
    }
    if (out.text[indexOf(Field::lastName)].empty() && out.text[indexOf(Field::firstName)].empty()) {
        // No N: the full name's last word is taken for the last name; a card of a firm alone
        // gives its name.
        std::string full =
            fullNames.empty() ? std::string() : unescapeText(fullNames.front()->value);
        if (full.empty() && !organisations.empty())
            full = component(structuredValue(organisations.front()->value), 0, " ");
        std::size_t blank = full.rfind(' ');
        set(Field::lastName, blank == std::string::npos ? full : full.substr(blank + 1));
        set(Field::firstName, blank == std::string::npos ? std::string() : full.substr(0, blank));
    }

    if (const VCardProperty* adr = preferred(addresses)) {
        auto parts = structuredValue(adr->value);
        std::string street = component(parts, 2, ", ");
        std::string extended = component(parts, 1, ", ");
        if (!extended.empty()) street += (street.empty() ? "" : ", ") + extended;
        std::string postOfficeBox = component(parts, 0, ", ");
        if (street.empty()) street = postOfficeBox;
        set(Field::street, street);
        set(Field::city, component(parts, 3, " "));
        set(Field::postCode, component(parts, 5, " "));
        for (const VCardProperty* other : addresses) {
            if (other == adr) continue;
            auto o = structuredValue(other->value);
            out.leftOut.push_back(
                "ADR \"" +
                joined({component(o, 2, ", "), component(o, 5, " "), component(o, 3, " ")}, " ") +
                "\"");
        }
    }

    const Field telephoneFields[] = {Field::phone, Field::fax, Field::telex};
    for (int kind = 0; kind < 3; ++kind) {
        const VCardProperty* chosen = preferred(telephones[kind]);
        if (chosen == nullptr) continue;
        set(telephoneFields[kind], telephoneNumber(*chosen));
        for (const VCardProperty* other : telephones[kind])
            if (other != chosen) out.leftOut.push_back("TEL \"" + telephoneNumber(*other) + "\"");
    }

    std::string note;
    for (const VCardProperty* p : notes) {
        if (!note.empty()) note += '\n';
        note += unescapeText(p->value);
    }
    const Field remarks[] = {Field::remark1, Field::remark2, Field::remark3};
    std::size_t line = 0;
    for (std::size_t start = 0; !note.empty() && start <= note.size(); ++line) {
        std::size_t end = std::min(note.find('\n', start), note.size());
        std::string text = note.substr(start, end - start);
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (line < 3) {
            set(remarks[line], text);
        } else if (!text.empty()) {
            out.leftOut.push_back("NOTE line " + std::to_string(line + 1) + " \"" + text + "\"");
        }
        start = end + 1;
    }
    return out;
}

}  // namespace kartolino::tools
