// The encodings of vCard values, as version 2.1 cards write them (phones, Outlook): quoted-
// printable text with soft line breaks, character sets named by CHARSET, BASE64 values such as
// photos, and parameters without names ("TEL;HOME;VOICE:", "ADR;WORK;PREF;QUOTED-PRINTABLE:").
// Pure functions on strings: the reader decides with them how physical lines join.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kartolino::tools {

enum class ValueEncoding { plain, quotedPrintable, base64 };
enum class Charset {
    unnamed,  // none given: UTF-8 where the bytes are UTF-8, else Windows-1252
    utf8,
    latin1,  // ISO-8859-1 and Windows-1252, read as Windows-1252 as web browsers do
    ascii,   // US-ASCII; bytes beyond it read as where none is named
    other,   // a set that is not read
};

struct ValueCoding {
    ValueEncoding encoding = ValueEncoding::plain;
    Charset charset = Charset::unnamed;
    std::string charsetName;  // as the card names it, for a report
};

using VCardParameters = std::vector<std::pair<std::string, std::string>>;
// The position of the first `c` outside double quotes from `from` on, or npos: a parameter's
// value in quotes may hold colons and semicolons.
std::size_t findOutsideQuotes(std::string_view text, char c, std::size_t from = 0) noexcept;
// The parameters of a content line's head, as the reader files them: names in upper case,
// quotes around a value dropped, a parameter without a name under TYPE.
VCardParameters parametersOfLine(std::string_view line);
void parametersOfLine(std::string_view line, VCardParameters& into);  // the room of `into` kept
// The same of a line's head alone, what comes before its first colon outside quotes.
void parametersOfHead(std::string_view head, VCardParameters& into);

// From a property's parameters as the reader gives them (names in upper case; a parameter
// without a name filed under TYPE): ENCODING=QUOTED-PRINTABLE, ENCODING=BASE64 or =B, the bare
// QUOTED-PRINTABLE and BASE64 of version 2.1, CHARSET=...
ValueCoding codingOf(const VCardParameters& parameters);
// The same from the head of a content line ("NOTE;ENCODING=QUOTED-PRINTABLE:..."), before the
// reader has parsed it; any case, with or without a group.
ValueCoding codingOfLine(std::string_view line);

// Whether the logical line read so far goes on in the physical line `next`: it is quoted-
// printable and ends in a soft line break ("="). A next line "END:VCARD" never continues a
// value, whatever the line before it ends in.
bool continuesQuotedPrintable(std::string_view logical, std::string_view next);
// Pre: continuesQuotedPrintable(logical, next). Drops the soft line break and appends `next`
// whole (a blank at its start is text, not a fold).
void appendQuotedPrintableLine(std::string& logical, std::string_view next);
// Whether `next` is a line of the BASE64 value that the logical line began: its head says
// BASE64 and `next` holds base-64 characters and blanks only (no property, which has a colon,
// and not the blank line that ends the value). Such lines are skipped, indented or not.
bool continuesBase64(std::string_view logical, std::string_view next);

// The bytes that quoted-printable text stands for (RFC 2045, section 6.7): "=XX" in either
// case is the byte XX, a soft line break ("=" before CR LF or LF, blanks between them too)
// is nothing, anything else stands for itself, a broken "=" too.
std::string decodeQuotedPrintable(std::string_view text);
// Bytes in `charset` as UTF-8; nothing for Charset::other, or for bytes that are not UTF-8
// although the card says they are.
std::optional<std::string> charsetToUtf8(std::string_view bytes, Charset charset);

// A property's value as UTF-8 text, its vCard escapes ("\;", "\,", "\n") kept for the
// structured values' split: decoded where it is quoted-printable, converted from its character
// set where it names one (a reader that converts whole lines first gives UTF-8 already, which
// stays as it is). Nothing for a BASE64 value, which no field takes, and for a value that
// cannot be read (`unreadable` says why then).
std::optional<std::string> decodedValue(std::string_view value, const ValueCoding& coding,
                                        std::string* unreadable = nullptr);

}  // namespace kartolino::tools
