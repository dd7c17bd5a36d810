#include "tools/VCardEncoding.h"

#include "platform/Files.h"
#include "tools/ShownValue.h"
#include "tools/TextEncoding.h"
#include "tools/Translation.h"

namespace kartolino::tools {

namespace {

Charset charsetNamed(std::string_view name) noexcept {
    for (std::string_view utf8 : {"utf-8", "utf8"})
        if (lowerCasedIs(name, utf8)) return Charset::utf8;
    for (std::string_view latin :
         {"iso-8859-1", "iso8859-1", "iso_8859-1", "latin1", "latin-1", "windows-1252", "cp1252"})
        if (lowerCasedIs(name, latin)) return Charset::latin1;
    for (std::string_view ascii : {"us-ascii", "ascii"})
        if (lowerCasedIs(name, ascii)) return Charset::ascii;
    return Charset::other;
}

std::optional<ValueEncoding> encodingNamed(std::string_view name) noexcept {
    if (lowerCasedIs(name, "quoted-printable")) return ValueEncoding::quotedPrintable;
    if (lowerCasedIs(name, "base64") || lowerCasedIs(name, "b")) return ValueEncoding::base64;
    if (lowerCasedIs(name, "8bit") || lowerCasedIs(name, "7bit")) return ValueEncoding::plain;
    return std::nullopt;
}

// The head of a content line: what comes before the first colon outside double quotes.
std::string_view headOf(std::string_view line) {
    return line.substr(0, findOutsideQuotes(line, ':'));
}

bool isBlank(char c) noexcept {
    return c == ' ' || c == '\t';
}

bool isBase64Character(char c) noexcept {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/' || c == '=';
}

int hexValue(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string_view withoutTrailingBlanks(std::string_view text) noexcept {
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

std::size_t findOutsideQuotes(std::string_view text, char c, std::size_t from) noexcept {
    bool inQuotes = false;
    for (std::size_t i = from; i < text.size(); ++i) {
        if (text[i] == '"') inQuotes = !inQuotes;
        if (!inQuotes && text[i] == c) return i;
    }
    return std::string_view::npos;
}

ValueCoding codingOf(const VCardParameters& parameters) {
    ValueCoding coding;
    for (const auto& [parameter, value] : parameters) {
        const std::string_view name = parameter;  // compared by length first
        if (name == "CHARSET") {
            coding.charsetName = value;
            coding.charset = charsetNamed(value);
        } else if (name == "ENCODING") {
            coding.encoding = encodingNamed(value).value_or(coding.encoding);
        } else if (name == "TYPE") {
            // Version 2.1 writes the encoding as a bare parameter, which readers file here.
            for (std::size_t start = 0; start <= value.size();) {
                std::size_t comma = value.find(',', start);
                if (comma == std::string::npos) comma = value.size();
                if (std::optional<ValueEncoding> e =
                        encodingNamed(std::string_view(value).substr(start, comma - start));
                    e && *e != ValueEncoding::plain)
                    coding.encoding = *e;
                start = comma + 1;
            }
        }
    }
    return coding;
}

VCardParameters parametersOfLine(std::string_view line) {
    VCardParameters parameters;
    parametersOfLine(line, parameters);
    return parameters;
}

void parametersOfLine(std::string_view line, VCardParameters& into) {
    parametersOfHead(headOf(line), into);
}

void parametersOfHead(std::string_view head, VCardParameters& into) {
    std::size_t used = 0;
    std::size_t semicolon = findOutsideQuotes(head, ';');
    while (semicolon != std::string_view::npos) {
        const std::size_t next = findOutsideQuotes(head, ';', semicolon + 1);
        const std::string_view parameter = head.substr(semicolon + 1, next - semicolon - 1);
        if (used == into.size()) into.emplace_back();
        auto& [name, value] = into[used++];
        const std::size_t equals = parameter.find('=');
        if (equals == std::string_view::npos) {
            name.assign("TYPE");
            value.assign(parameter);
        } else {
            name.assign(parameter.substr(0, equals));
            for (char& c : name)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            std::string_view text = parameter.substr(equals + 1);
            if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
                text = text.substr(1, text.size() - 2);
            value.assign(text);
        }
        semicolon = next;
    }
    into.resize(used);
}

ValueCoding codingOfLine(std::string_view line) {
    return codingOf(parametersOfLine(line));
}

bool continuesQuotedPrintable(std::string_view logical, std::string_view next) {
    const std::string_view line = withoutTrailingBlanks(logical);
    if (line.empty() || line.back() != '=' || line.size() == headOf(line).size()) return false;
    if (lowerCasedIs(withoutTrailingBlanks(next), "end:vcard")) return false;
    return codingOfLine(line).encoding == ValueEncoding::quotedPrintable;
}

void appendQuotedPrintableLine(std::string& logical, std::string_view next) {
    logical.resize(withoutTrailingBlanks(logical).size() - 1);  // the "=" of the soft break
    logical.append(next);
}

bool continuesBase64(std::string_view logical, std::string_view next) {
    if (next.find_first_not_of(" \t") == std::string_view::npos) return false;
    for (char c : next)
        if (!isBase64Character(c) && !isBlank(c)) return false;
    return codingOfLine(logical).encoding == ValueEncoding::base64;
}

std::string decodeQuotedPrintable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '=') {
            out += c;
            continue;
        }
        if (i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
            continue;
        }
        // A soft line break: "=", perhaps blanks, then the line's end or the text's.
        std::size_t end = i + 1;
        while (end < text.size() && isBlank(text[end])) ++end;
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() &&
            text[end + 1] == '\n')
            ++end;
        if (end == text.size() || text[end] == '\n') {
            i = end;
            continue;
        }
        out += c;  // an "=" that stands for nothing else
    }
    return out;
}

std::optional<std::string> charsetToUtf8(std::string_view bytes, Charset charset) {
    if (isAscii(bytes)) return std::string(bytes);
    switch (charset) {
        case Charset::utf8:
            if (!isValidUtf8(bytes)) return std::nullopt;
            return std::string(bytes);
        case Charset::latin1:
            return windows1252ToUtf8(bytes);
        case Charset::unnamed:
        case Charset::ascii:
            return isValidUtf8(bytes) ? std::string(bytes) : windows1252ToUtf8(bytes);
        case Charset::other:
            break;
    }
    return std::nullopt;
}

std::optional<std::string> decodedValue(std::string_view value, const ValueCoding& coding,
                                        std::string* unreadable) {
    auto fail = [&](std::string why) -> std::optional<std::string> {
        if (unreadable != nullptr) *unreadable = std::move(why);
        return std::nullopt;
    };
    switch (coding.encoding) {
        case ValueEncoding::base64:
            return fail(_("is a BASE64 value"));
        case ValueEncoding::plain:
            // Converted with the whole line already, or UTF-8 as the card was written.
            if (isValidUtf8(value)) return std::string(value);
            break;
        case ValueEncoding::quotedPrintable:
            break;
    }
    const std::string bytes = coding.encoding == ValueEncoding::quotedPrintable
                                  ? decodeQuotedPrintable(value)
                                  : std::string(value);
    if (std::optional<std::string> text = charsetToUtf8(bytes, coding.charset)) return text;
    const std::string charset =
        coding.charsetName.empty() ? std::string("UTF-8") : shownValue(coding.charsetName);
    if (coding.charset == Charset::other)
        return fail(formatted(_("is in the character set %s, which is not read"), charset.c_str()));
    return fail(formatted(_("is not valid %s"), charset.c_str()));
}

}  // namespace kartolino::tools
