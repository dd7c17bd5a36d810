// vCard: cards of version 4.0 written from addresses; cards of any version read (folded lines,
// quoted-printable values with soft line breaks, character sets, BASE64 values passed over,
// escaped commas and semicolons, parameters in each version's spelling) for VCardContact to
// make contacts of.
#pragma once

#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/AddressFields.h"
#include "tools/TextEncoding.h"

namespace kartolino::tools {

// One card with FN, N, ADR, TEL for phone, fax and telex, and NOTE with the remarks; empty
// fields give no property. A city that holds a five-digit post code before it, with the
// post-code field blank, is given as post code and city. FN is never empty (an address
// without names is a card of KIND location, its FN its street and city). Lines end with CR LF
// and are folded after 75 bytes.
void appendVCard(std::string& out, const AddressText& address);

struct VCardProperty {
    std::string name;                                             // upper case, without its group
    std::vector<std::pair<std::string, std::string>> parameters;  // names in upper case
    std::string value;                                            // as written, escapes included
    bool operator==(const VCardProperty&) const = default;
};

struct VCard {
    long number = 0;  // counted from 1 in the file
    std::vector<VCardProperty> properties;
    bool operator==(const VCard&) const = default;
};

// At the card or the line of that number.
struct VCardError : InputError {
    enum class At { card, line };
    VCardError(At where, long counted, const std::string& what)
        : InputError(counted, what), at(where) {}
    At at;
};

class VCardReader {
  public:
    using Card = std::function<void(const VCard& card)>;
    // A line (unfolded) of more than `longest` bytes is refused, and a card of more than twice
    // as many.
    explicit VCardReader(Card card, std::size_t longest = longestInputRow);

    // Throw VCardError for a card without its end or too long (at the card), text that mixes
    // encodings or a line too long (at the line where it begins): as soon as the bytes held
    // show it, so that the memory stays that of a few lines whatever the input.
    void feed(std::string_view bytes);
    void finish();
    bool hadByteOrderMark() const noexcept { return byteOrderMark_; }

  private:
    void physicalLine(std::string_view line);
    void logicalLine(std::string_view line);
    [[noreturn]] void tooLong(long line) const;
    static const char* noEnd() noexcept;

    Card card_;
    std::size_t longest_;
    TextDecoder decoder_;
    std::string partial_;        // a physical line not yet ended
    std::string logical_;        // the unfolded line being gathered
    long lines_ = 0;             // physical lines ended so far
    long logicalLine_ = 0;       // where logical_ begins
    std::size_t cardBytes_ = 0;  // of the lines of the current card
    bool atStart_ = true;
    bool byteOrderMark_ = false;
    bool inCard_ = false;
    VCard current_;
    std::size_t used_ = 0;  // of current_.properties; the others are room from cards before
    long cards_ = 0;
    std::string converted_;  // a line converted from Windows-1252
};

// A text value without its escapes; the list items (split at ",") of the component `index`
// (split at ";") of a structured value, without their escapes, the non-empty ones joined by
// `between`.
std::string unescapeText(std::string_view value);
std::string component(std::string_view value, std::size_t index, std::string_view between);
// The components of a structured value, split at the ";" that no backslash escapes, their
// escapes kept, into `parts` (the first parts.size() of them; the others are empty).
void componentsOf(std::string_view value, std::span<std::string_view> parts);

}  // namespace kartolino::tools
