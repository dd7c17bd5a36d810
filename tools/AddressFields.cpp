#include "tools/AddressFields.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/Cp437.h"
#include "tools/ShownValue.h"
#include "tools/TextEncoding.h"
#include "tools/Translation.h"

namespace kartolino::tools {

namespace {

struct FieldNames {
    Field field;
    std::string_view name;
    std::string_view german;
    // Other headings for it, written as they compare: lower case, letters and digits only,
    // umlauts and sharp s spelt out.
    std::array<std::string_view, 6> aliases;
};

constexpr std::array<FieldNames, fieldCount> fieldNames = {{
    {Field::firstName, "firstName", "Vorname", {"givenname", "first", "forename"}},
    {Field::lastName, "lastName", "Nachname", {"familyname", "surname", "last", "zuname"}},
    {Field::street,
     "street",
     "Straße",
     {"strassehnr", "strassehausnummer", "strasseundhausnummer", "streetaddress", "anschrift"}},
    {Field::postCode, "postCode", "PLZ", {"postleitzahl", "postalcode", "zip", "zipcode"}},
    {Field::city, "city", "Ort", {"stadt", "town", "wohnort", "locality"}},
    {Field::phone, "phone", "Telefon", {"telephone", "tel", "telefonnummer", "phonenumber"}},
    {Field::telex, "telex", "Telex", {"telexnummer", "tlx"}},
    {Field::fax, "fax", "Telefax", {"faxnummer", "faxnumber", "telefaxnummer"}},
    {Field::remark1, "remark1", "Bemerkung 1", {"bemerkung", "remark", "note", "note1", "notiz"}},
    {Field::remark2, "remark2", "Bemerkung 2", {"note2"}},
    {Field::remark3, "remark3", "Bemerkung 3", {"note3"}},
}};

// A heading as it compares: ASCII letters in lower case and digits; ä, ö, ü and ß spelt out
// as ae, oe, ue and ss; everything else left out.
std::string comparable(std::string_view utf8) {
    std::string out;
    for (std::size_t pos = 0; pos < utf8.size();) {
        char32_t cp = cp437::decodeUtf8(utf8, pos);
        if (cp >= 'A' && cp <= 'Z') cp += 'a' - 'A';
        if ((cp >= 'a' && cp <= 'z') || (cp >= '0' && cp <= '9')) {
            out += static_cast<char>(cp);
        } else if (cp == U'ä' || cp == U'Ä') {
            out += "ae";
        } else if (cp == U'ö' || cp == U'Ö') {
            out += "oe";
        } else if (cp == U'ü' || cp == U'Ü') {
            out += "ue";
        } else if (cp == U'ß') {
            out += "ss";
        }
    }
    return out;
}

// The stored byte of every character of one or two UTF-8 bytes (below U+0800: ASCII,
// Latin-1, the Greek letters), 0 where no field takes it; made from the code page's table.
constexpr std::array<std::uint8_t, 0x800> storedBytesBelow800 = [] {
    std::array<std::uint8_t, 0x800> table{};
    for (std::size_t b = 0x20; b < 0x7F; ++b) table[b] = static_cast<std::uint8_t>(b);
    for (std::size_t b = 0x80; b < 0x100; ++b) {
        char32_t cp = cp437::codePointOf(b);
        if (cp < table.size() && table[cp] == 0) table[cp] = static_cast<std::uint8_t>(b);
    }
    // The glyphs of the bytes below 32 that are characters of their own beyond ASCII ("§" at
    // 0x15, "¶" at 0x14): the program stores them typed so.
    for (std::size_t b = 1; b < 0x20; ++b) {
        char32_t cp = cp437::codePointOf(b);
        if (cp >= 0x80 && cp < table.size() && table[cp] == 0)
            table[cp] = static_cast<std::uint8_t>(b);
    }
    return table;
}();

// The code page 437 byte that stores a character in a field, if any. The glyphs of the bytes
// below 32 (☺, ♪, §, ¶ …) are stored as those bytes, as the program stores them typed; the
// control codes of ASCII (U+0001 to U+001F) are no characters of a field.
std::optional<char> storedByte(char32_t cp) noexcept {
    if (cp < storedBytesBelow800.size()) {
        if (storedBytesBelow800[cp] == 0) return std::nullopt;
        return static_cast<char>(storedBytesBelow800[cp]);
    }
    std::optional<std::uint8_t> byte = cp437::byteOf(cp);
    if (!byte || (*byte < 0x20 && cp < 0x80)) return std::nullopt;
    return static_cast<char>(*byte);
}

std::string quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

}  // namespace

std::string_view fieldName(Field field) noexcept {
    return fieldNames[indexOf(field)].name;
}

std::string_view germanFieldName(Field field) noexcept {
    return fieldNames[indexOf(field)].german;
}

std::optional<Field> fieldOfColumnName(std::string_view utf8) noexcept {
    const std::string heading = comparable(utf8);
    if (heading.empty()) return std::nullopt;
    for (const FieldNames& names : fieldNames) {
        if (heading == comparable(names.name) || heading == comparable(names.german)) {
            return names.field;
        }
        for (std::string_view alias : names.aliases)
            if (!alias.empty() && heading == alias) return names.field;
    }
    return std::nullopt;
}

namespace {

// The record's bytes eight at a time, for the scans that every exported record goes through.
constexpr std::uint64_t everyByte = 0x0101010101010101, highBits = 0x8080808080808080;

std::uint64_t wordAt(const char* bytes) noexcept {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// A zero byte, which no typed address holds (the bytes 1 to 31 are glyphs that a field may
// hold): a record of zeros is no address.
bool hasControlByte(std::span<const char> bytes) noexcept {
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t w = wordAt(bytes.data() + i);
        if (((w - everyByte) & ~w & highBits) != 0) return true;  // a zero byte
    }
    for (; i < bytes.size(); ++i)
        if (bytes[i] == '\0') return true;
    return false;
}

// Whether every byte is a printable ASCII character (0x20 to 0x7E).
bool isPrintableAscii(std::string_view bytes) noexcept {
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t w = wordAt(bytes.data() + i);
        std::uint64_t below = (w - everyByte * 0x20) & ~w;  // a byte below 0x20
        std::uint64_t above = (w + everyByte) | w;          // one of 0x7F and above
        if (((below | above) & highBits) != 0) return false;
    }
    for (; i < bytes.size(); ++i)
        if (bytes[i] < 0x20 || bytes[i] == 0x7F) return false;  // char is signed: 0x80 up too
    return true;
}

// The printable ASCII at the start (0x20 to 0x7E); the glyphs of the bytes below 32, of 0x7F
// and beyond go through the code page's table.
std::size_t asciiPrefix(std::string_view bytes) noexcept {
    std::size_t i = 0;
    while (i + 8 <= bytes.size()) {
        const std::uint64_t w = wordAt(bytes.data() + i);
        const std::uint64_t house = w ^ (everyByte * 0x7F);
        if ((w & highBits) != 0 || ((w - everyByte * 0x20) & ~w & highBits) != 0 ||
            ((house - everyByte) & ~house & highBits) != 0) {
            break;
        }
        i += 8;
    }
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x20 || b >= 0x7F) break;
        ++i;
    }
    return i;
}

}  // namespace

bool textOfRecord(std::span<const char> record, AddressText& text) {
    if (hasControlByte(record)) return false;
    for (const FieldPlace& place : addressRecordLayout) {
        std::string_view bytes = withoutFillingBlanks(
            std::string_view(record.data() + place.offset, static_cast<std::size_t>(place.width)));
        std::string& out = text[indexOf(place.field)];
        out.clear();
        // ASCII stays as it is, a run at a time; the rest through the code page's table.
        while (!bytes.empty()) {
            std::size_t ascii = asciiPrefix(bytes);
            out.append(bytes.substr(0, ascii));
            if (ascii < bytes.size())
                out += cp437::glyphs[static_cast<unsigned char>(bytes[ascii++])];
            bytes.remove_prefix(ascii);
        }
    }
    return true;
}

std::optional<AddressText> textOfRecord(std::span<const char> record) {
    AddressText text;
    if (!textOfRecord(record, text)) return std::nullopt;
    return text;
}

namespace {

// Reads one character of a value as a field stores it: line breaks and tabs as blanks (CR LF
// as one), "?" for a character the code page lacks (`missing` is set then).
char nextStoredByte(std::string_view value, std::size_t& pos, bool& missing) {
    auto lead = static_cast<unsigned char>(value[pos]);
    char32_t cp = lead < 0x80 ? value[pos++] : cp437::decodeUtf8(value, pos);
    if (cp == '\r' && pos < value.size() && value[pos] == '\n') cp = value[pos++];
    if (cp == '\r' || cp == '\n' || cp == '\t') cp = ' ';
    if (cp >= 0x20 && cp < 0x7F) return static_cast<char>(cp);
    std::optional<char> byte = storedByte(cp);
    if (!byte) missing = true;
    return byte.value_or('?');
}

// The characters of a value that the code page lacks, each once.
std::string missingCharacters(std::string_view value) {
    std::string missing;
    for (std::size_t pos = 0; pos < value.size();) {
        char32_t cp = cp437::decodeUtf8(value, pos);
        if (cp == '\r' || cp == '\n' || cp == '\t' || storedByte(cp)) continue;
        std::string glyph;
        appendUtf8(glyph, cp);
        if (missing.find(glyph) == std::string::npos) missing += glyph;
    }
    return missing;
}

}  // namespace

AddressValues valuesOf(const AddressText& text) noexcept {
    AddressValues values;
    for (std::size_t i = 0; i < fieldCount; ++i) values[i] = text[i];
    return values;
}

void storeRecord(const AddressText& values, bool cut, std::span<char> record,
                 std::vector<FieldProblem>& problems) {
    storeRecord(valuesOf(values), cut, record, problems);
}

void storeRecord(const AddressValues& values, bool cut, std::span<char> record,
                 std::vector<FieldProblem>& problems) {
    std::memset(record.data(), ' ', record.size());
    for (const FieldPlace& place : addressRecordLayout) {
        const std::string_view value = values[indexOf(place.field)];
        const auto width = static_cast<std::size_t>(place.width);
        char* field = record.data() + place.offset;
        if (value.size() <= width && isPrintableAscii(value)) {
            if (!value.empty()) std::memcpy(field, value.data(), value.size());  // as it is
            continue;
        }
        std::size_t count = 0, length = 0;  // characters, and without trailing blanks
        bool missing = false;
        for (std::size_t pos = 0; pos < value.size();) {
            char byte = nextStoredByte(value, pos, missing);
            if (count < width) field[count] = byte;
            ++count;
            if (byte != ' ') length = count;
        }
        if (!missing && length <= width) continue;
        std::string what;
        if (missing) {
            what = formatted(_("holds %s, which code page 437 lacks"),
                             quoted(shownValue(missingCharacters(value))).c_str());
        }
        if (length > width) {
            if (!what.empty()) what += "; ";
            what += formatted(_("has %zu characters, the field holds %zu"), length, width);
        }
        if (cut) {
            std::string_view stored(field, std::min(length, width));
            stored = withoutFillingBlanks(stored);
            what += formatted(_(": stored as %s"), quoted(cp437::toUtf8(stored)).c_str());
        }
        problems.push_back({place.field, std::string(value), what});
    }
}

std::string describe(const FieldProblem& problem) {
    return std::string(fieldName(problem.field)) + " (" +
           std::string(germanFieldName(problem.field)) + "): " + quoted(shownValue(problem.value)) +
           " " + problem.what;
}

}  // namespace kartolino::tools
