#include "tools/AddressFitting.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <tuple>
#include <unordered_set>

#include "platform/AddressRecord.h"
#include "platform/Cp437.h"
#include "tools/ShownValue.h"
#include "tools/TextEncoding.h"
#include "tools/Translation.h"

namespace kartolino::tools {

namespace {

using Kind = FitReport::Kind;

constexpr std::size_t remarkCount = 3;
constexpr Field remarkFields[remarkCount] = {Field::remark1, Field::remark2, Field::remark3};
constexpr std::size_t remarkWidth = static_cast<std::size_t>(placeOf(Field::remark1).width);

std::size_t widthOf(Field field) noexcept {
    return static_cast<std::size_t>(placeOf(field).width);
}

// A letter and a combining accent that make one of the letters of the code page, for text
// from programs that write them apart (decomposed "u" and U+0308 for "ü").
struct Composition {
    char32_t base, accent, letter;
};
constexpr Composition compositions[] = {
    {U'a', 0x308, U'ä'}, {U'o', 0x308, U'ö'}, {U'u', 0x308, U'ü'}, {U'A', 0x308, U'Ä'},
    {U'O', 0x308, U'Ö'}, {U'U', 0x308, U'Ü'}, {U'e', 0x308, U'ë'}, {U'i', 0x308, U'ï'},
    {U'y', 0x308, U'ÿ'}, {U'a', 0x301, U'á'}, {U'e', 0x301, U'é'}, {U'i', 0x301, U'í'},
    {U'o', 0x301, U'ó'}, {U'u', 0x301, U'ú'}, {U'E', 0x301, U'É'}, {U'a', 0x300, U'à'},
    {U'e', 0x300, U'è'}, {U'i', 0x300, U'ì'}, {U'o', 0x300, U'ò'}, {U'u', 0x300, U'ù'},
    {U'a', 0x302, U'â'}, {U'e', 0x302, U'ê'}, {U'i', 0x302, U'î'}, {U'o', 0x302, U'ô'},
    {U'u', 0x302, U'û'}, {U'n', 0x303, U'ñ'}, {U'N', 0x303, U'Ñ'}, {U'a', 0x30A, U'å'},
    {U'A', 0x30A, U'Å'}, {U'c', 0x327, U'ç'}, {U'C', 0x327, U'Ç'},
};

// Whether a field stores the character: a printable one of the code page. Bytes below 32 are
// the screen's glyphs but control codes to the printer and the files, and 0x7F is DEL.
bool storable(char32_t cp) noexcept {
    if (cp < 0x7F) return cp >= 0x20;
    std::optional<std::uint8_t> byte = cp437::byteOf(cp);
    return byte && *byte >= 0x20;
}

// A value as a field holds it: characters composed, line breaks and tabs as blanks, trailing
// blanks dropped; the characters that the code page lacks, each once.
struct StoredText {
    std::u32string chars;
    std::u32string missing;
};

StoredText storedText(std::string_view utf8) {
    StoredText out;
    out.chars.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        char32_t cp = cp437::decodeUtf8(utf8, pos);
        if (cp == '\r' && pos < utf8.size() && utf8[pos] == '\n') ++pos;
        if (cp == '\r' || cp == '\n' || cp == '\t') cp = ' ';
        if (cp >= 0x300 && cp <= 0x36F && !out.chars.empty()) {  // a combining accent
            const auto composed = std::find_if(
                std::begin(compositions), std::end(compositions),
                [&](const Composition& c) { return c.base == out.chars.back() && c.accent == cp; });
            if (composed != std::end(compositions)) {
                out.chars.back() = composed->letter;
                continue;
            }
        }
        out.chars += cp;
    }
    while (!out.chars.empty() && out.chars.back() == ' ') out.chars.pop_back();
    for (char32_t cp : out.chars)
        if (!storable(cp) && out.missing.find(cp) == std::u32string::npos) out.missing += cp;
    return out;
}

// Whether a value is stored as it is: characters of the code page without line breaks, tabs
// or accents to compose, no blank at its end, no more than `width` of them.
bool isPlain(std::string_view value, std::size_t width) noexcept {
    if (!value.empty() && value.back() == ' ') return false;
    // Printable ASCII, as most values are, a byte a character.
    if (std::all_of(value.begin(), value.end(), [](char c) { return c >= 0x20 && c < 0x7F; }))
        return value.size() <= width;
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < value.size(); ++count) {
        if (count == width) return false;
        const char32_t cp = static_cast<unsigned char>(value[pos]) < 0x80
                                ? static_cast<char32_t>(value[pos++])
                                : cp437::decodeUtf8(value, pos);
        if (!storable(cp) || (cp >= 0x300 && cp <= 0x36F)) return false;
    }
    return true;
}

std::string utf8Of(std::u32string_view chars) {
    std::string out;
    for (char32_t cp : chars) appendUtf8(out, cp);
    return out;
}

void replaceMissing(std::u32string& chars) {
    for (char32_t& cp : chars)
        if (!storable(cp)) cp = '?';
}

// Cut to `width`: before the last blank or hyphen that keeps at least half of it, else at the
// width itself.
std::u32string cutToWidth(std::u32string_view chars, std::size_t width) {
    std::size_t cut = width;
    for (std::size_t i = width; i >= (width + 1) / 2 && i > 0; --i) {
        if (chars[i] == ' ' || chars[i] == '-') {
            cut = i;
            break;
        }
    }
    std::u32string out(chars.substr(0, cut));
    while (!out.empty() && (out.back() == ' ' || out.back() == '-')) out.pop_back();
    return out;
}

// A street with "straße" written "str.", as letters and labels write it, where that makes it
// shorter; the rest stays as it is.
std::u32string abbreviatedStreet(std::u32string_view chars) {
    std::u32string out;
    for (std::size_t i = 0; i < chars.size();) {
        bool found = false;
        for (std::u32string_view word : {U"straße", U"Straße", U"strasse", U"Strasse"}) {
            if (chars.substr(i, word.size()) == word) {
                out += word.front() == U'S' ? U"Str." : U"str.";
                i += word.size();
                found = true;
                break;
            }
        }
        if (!found) out += chars[i++];
    }
    return out;
}

// The characters of a value that a report shows: a remark's 60 and a few.
constexpr std::size_t shownCharacters = 80;

// A value in a report, with what could steer the terminal escaped.
std::string quoted(std::string_view text) {
    return "\"" + shownValue(text, shownCharacters) + "\"";
}

std::string lengthWhy(std::size_t length, std::size_t width) {
    return formatted(_("has %zu characters, the field holds %zu"), length, width);
}

std::string missingWhy(std::u32string_view missing) {
    return formatted(_("holds %s, which code page 437 lacks"), quoted(utf8Of(missing)).c_str());
}

std::string remarkName(std::size_t slot) {
    return formatted(_("remark %zu"), slot + 1);
}

// "of 2 addresses the home one is stored".
std::string takenWhy(Place place, std::size_t of) {
    const char* message = N_("of %zu addresses another one is stored");
    if (place == Place::home) message = N_("of %zu addresses the home one is stored");
    if (place == Place::work) message = N_("of %zu addresses the work one is stored");
    return formatted(_(message), of);
}

void appendJoined(std::string& out, std::string_view part, std::string_view between) {
    if (part.empty()) return;
    if (!out.empty()) out += between;
    out += part;
}

// Home before work before other, the kind that comes first before them all.
int rankOfPlace(Place place, std::optional<Place> first) noexcept {
    return first && place == *first ? 0 : static_cast<int>(place) + 1;
}

// Sorts a list, equal ones kept in their order; a short one (a contact's few addresses or
// telephones) without the buffer that std::stable_sort asks the heap for.
template <class T, class Less>
void sortStably(std::vector<T>& items, Less less) {
    if (items.size() > 16) {
        std::stable_sort(items.begin(), items.end(), less);
        return;
    }
    for (std::size_t i = 1; i < items.size(); ++i)
        for (std::size_t j = i; j > 0 && less(items[j], items[j - 1]); --j)
            std::swap(items[j], items[j - 1]);
}

// The lines of a text, ended by LF or CR LF; none for an empty text.
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; !text.empty() && start <= text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

bool holdsFieldAddress(const PostalAddress& a) noexcept {
    return !a.street.empty() || !a.extended.empty() || !a.poBox.empty() || !a.postCode.empty() ||
           !a.city.empty();
}

// The whole address as the text of a remark: "Hauptstraße 5, 50667 Köln, Deutschland".
std::string addressText(const PostalAddress& a) {
    std::string out;
    if (!holdsFieldAddress(a) && !a.formatted.empty()) {
        for (std::string_view line : linesOf(a.formatted.text)) appendJoined(out, line, ", ");
    } else {
        appendJoined(out, a.street.text, ", ");
        appendJoined(out, a.extended.text, ", ");
        appendJoined(out, a.poBox.text, ", ");
        std::string place = a.postCode.text;
        appendJoined(place, a.city.text, " ");
        appendJoined(out, place, ", ");
    }
    appendJoined(out, a.region.text, ", ");
    appendJoined(out, a.country.text, ", ");
    return out;
}

std::string_view sourceOf(const PostalAddress& a) {
    for (const ContactValue* v : {&a.street, &a.city, &a.postCode, &a.extended, &a.poBox,
                                  &a.formatted, &a.country, &a.region})
        if (!v->empty()) return v->source;
    return {};
}

// "Telefon privat", "Telefax geschäftlich", "Mobil".
std::string phoneLabel(const Phone& phone) {
    std::string label(germanPhoneKindName(phone.kind));
    if (phone.kind == PhoneKind::voice || phone.kind == PhoneKind::fax)
        appendJoined(label, germanPlaceName(phone.place), " ");
    return label;
}

class Fitter {
  public:
    Fitter(const Contact& contact, const FitOptions& options, FittedAddress& out)
        : contact_(contact), fit_(options.fit), addressFirst_(options.addressFirst), out_(out) {}

    void run() {
        remarks();
        names();
        address();
        phones();
        extras();
        placeItems();
        for (const Contact::Unplaced& u : contact_.unplaced) {
            report(fit_ ? Kind::leftOut : Kind::problem, u.value.source, u.value.text, {}, {},
                   u.why);
        }
        out_.skipped = std::all_of(out_.text.begin(), out_.text.end(),
                                   [](const std::string& t) { return t.empty(); });
        if (out_.skipped) report(Kind::skipped, {}, {}, {}, {}, _("nothing to store: skipped"));
    }

  private:
    // A value for the remarks, with its German name.
    struct Item {
        std::string label;
        std::string value;
        std::string_view source;
        bool cuttable;    // text, not a number or an e-mail address
        std::string why;  // why it is not in a field of its own
    };

    enum class Outcome { stored, moved, refused, none };

    void report(Kind kind, std::string_view source, std::string_view value,
                std::optional<Field> field, std::string stored, std::string why) {
        out_.reports.push_back({kind, std::string(source), std::string(value), field,
                                std::move(stored), std::move(why)});
    }

    // A text into its field: with `fit`, cut at a word and "?" for what the code page lacks.
    void text(Field field, std::string_view value, std::string_view source) {
        if (isPlain(value, widthOf(field))) {
            out_.text[indexOf(field)].assign(value);
            return;
        }
        StoredText s = storedText(value);
        if (s.chars.empty()) return;
        const std::size_t width = widthOf(field);
        std::string why;
        if (!s.missing.empty()) {
            why = missingWhy(s.missing);
            if (fit_) replaceMissing(s.chars);
        }
        if (s.chars.size() > width) {
            appendJoined(why, lengthWhy(s.chars.size(), width), "; ");
            if (fit_ && field == Field::street) s.chars = abbreviatedStreet(s.chars);
            if (fit_ && s.chars.size() > width) s.chars = cutToWidth(s.chars, width);
        }
        std::string stored = utf8Of(s.chars);
        if (!why.empty()) {
            if (fit_) why += formatted(_(": stored as %s"), quoted(stored).c_str());
            report(fit_ ? Kind::cut : Kind::problem, source, value, field, stored, why);
        }
        out_.text[indexOf(field)] = std::move(stored);
    }
    void text(Field field, const ContactValue& value) { text(field, value.text, value.source); }

    // A number into its field, or with `fit` into the remarks under `label` when it is too
    // long: never cut.
    Outcome number(Field field, const ContactValue& value, std::string_view label) {
        if (value.empty()) return Outcome::none;
        if (isPlain(value.text, widthOf(field))) {
            out_.text[indexOf(field)].assign(value.text);
            return Outcome::stored;
        }
        StoredText s = storedText(value.text);
        if (s.chars.empty()) return Outcome::none;
        const std::size_t width = widthOf(field);
        if (s.chars.size() > width) {
            std::string why = lengthWhy(s.chars.size(), width);
            if (!fit_) {
                report(Kind::problem, value.source, value.text, field, {}, why);
                return Outcome::refused;
            }
            items_.push_back({std::string(label), value.text, value.source, false, why});
            return Outcome::moved;
        }
        text(field, value);
        return Outcome::stored;
    }

    void remarks() {
        for (std::size_t slot = 0; slot < remarkCount; ++slot) {
            if (contact_.remarks[slot].empty()) continue;
            text(remarkFields[slot], contact_.remarks[slot]);
            noted_[slot] = true;
        }
        std::string all;
        std::string_view source;
        for (const ContactValue& note : contact_.notes) {
            if (note.empty()) continue;
            if (!all.empty()) all += '\n';
            all += note.text;
            if (source.empty()) source = note.source;
        }
        std::vector<std::string_view> lines = linesOf(all);
        auto blank = [](std::string_view line) {
            return line.find_first_not_of(" \t") == std::string_view::npos;
        };
        while (!lines.empty() && blank(lines.back())) lines.pop_back();
        // A line a remark, the program's own remarks kept where they are.
        std::size_t slot = 0, used = 0;
        std::optional<std::size_t> last;
        for (; used < lines.size(); ++used) {
            while (slot < remarkCount && noted_[slot]) ++slot;
            if (slot == remarkCount) break;
            if (!blank(lines[used])) {
                text(remarkFields[slot], lines[used], source);
                noted_[slot] = true;
            }
            last = slot++;
        }
        if (used == lines.size()) return;
        std::string rest;
        for (std::size_t i = used; i < lines.size(); ++i) appendJoined(rest, lines[i], " ");
        const std::string why =
            formatted(_("the notes have %zu lines, the remarks hold %zu"), lines.size(), used);
        if (!fit_ || !last) {
            report(fit_ ? Kind::leftOut : Kind::problem, source, rest, {}, {}, why);
            return;
        }
        // The lines beyond the remarks go on in the last one.
        std::string joined = out_.text[indexOf(remarkFields[*last])];
        appendJoined(joined, rest, " ");
        report(Kind::moved, source, rest, remarkFields[*last], joined,
               why + formatted(_(": the rest joined to %s"), remarkName(*last).c_str()));
        text(remarkFields[*last], joined, source);
    }

    void names() {
        const Contact& c = contact_;
        for (const ContactValue* v : {&c.additionalNames, &c.prefix, &c.suffix})
            if (!v->empty())
                report(Kind::leftOut, v->source, v->text, {}, {}, _("no field takes it"));
        if (!c.givenName.empty() || !c.familyName.empty()) {
            text(Field::firstName, c.givenName);
            text(Field::lastName, c.familyName);
        } else if (!c.fullName.empty() && !c.isOrganisation && !c.isPlace &&
                   c.fullName.text != c.organisation.text) {
            // The full name's last word is the last name.
            const std::string& full = c.fullName.text;
            const std::size_t blank = full.rfind(' ');
            if (blank == std::string::npos) {
                text(Field::lastName, c.fullName);
            } else {
                text(Field::firstName, std::string_view(full).substr(0, blank), c.fullName.source);
                text(Field::lastName, std::string_view(full).substr(blank + 1), c.fullName.source);
            }
        } else if (!c.organisation.empty()) {
            text(Field::lastName, c.organisation);
            organisationIsName_ = true;
        } else if (!c.fullName.empty() && !(c.isPlace && repeatsAValue(c, c.fullName.text))) {
            text(Field::lastName, c.fullName);
        }
    }

    // Whether a place's full name only repeats one of its values, as a card of an address
    // without names shows it: its street and city, a number or a line of its note.
    static bool repeatsAValue(const Contact& c, std::string_view name) {
        for (const PostalAddress& a : c.addresses) {
            std::string shown = a.street.text, city = a.postCode.text;
            appendJoined(city, a.city.text, " ");
            appendJoined(shown, city, ", ");
            if (shown == name) return true;
        }
        for (const Phone& p : c.phones)
            if (p.number.text == name) return true;
        for (const ContactValue& note : c.notes)
            for (std::string_view line : linesOf(note.text))
                if (line == name) return true;
        return false;
    }

    void address() {
        thread_local std::vector<const PostalAddress*> order;  // its room kept: see sortStably
        order.clear();
        for (const PostalAddress& a : contact_.addresses)
            if (holdsFieldAddress(a)) order.push_back(&a);
        auto rank = [&](const PostalAddress* a) {
            const bool chosen = addressFirst_ && a->place == *addressFirst_;
            return std::tuple(!chosen, preferenceRank(a->preference),
                              rankOfPlace(a->place, std::nullopt));
        };
        sortStably(order, [&](const PostalAddress* a, const PostalAddress* b) {
            return rank(a) < rank(b);
        });
        const PostalAddress* taken = order.empty() ? nullptr : order.front();
        int further = taken ? 1 : 0;  // the one taken is the first
        for (const PostalAddress& a : contact_.addresses) {
            if (&a == taken || a.empty()) continue;
            addressItems_.push_back({"Adresse " + std::to_string(++further), addressText(a),
                                     sourceOf(a), true, _("is a further address")});
        }
        if (taken == nullptr) return;
        takenPlace_ = taken->place;
        if (order.size() > 1) {
            report(Kind::addressTaken, sourceOf(*taken), addressText(*taken), Field::street, {},
                   takenWhy(taken->place, order.size()));
        }

        std::string street = taken->street.text;
        appendJoined(street, taken->extended.text, ", ");
        if (street.empty()) {
            text(Field::street, taken->poBox);
        } else {
            text(Field::street, street,
                 taken->street.empty() ? taken->extended.source : taken->street.source);
            if (!taken->poBox.empty()) {
                addressItems_.push_back({"Postfach", taken->poBox.text, taken->poBox.source, false,
                                         _("has no field beside the street")});
            }
        }
        postCodeAndCity(*taken);
        std::string land = taken->region.text;
        appendJoined(land, taken->country.text, ", ");
        if (!land.empty()) {
            landItem_ = Item{taken->country.empty() ? "Region" : "Land", land,
                             taken->country.empty() ? taken->region.source : taken->country.source,
                             true, _("has no field of its own")};
        }
    }

    void postCodeAndCity(const PostalAddress& a) {
        const std::size_t width = widthOf(Field::postCode);
        const StoredText code =
            isPlain(a.postCode.text, width) ? StoredText{} : storedText(a.postCode.text);
        if (code.chars.size() <= width) {
            number(Field::postCode, a.postCode, "PLZ");
            text(Field::city, a.city);
            return;
        }
        std::u32string combined = code.chars;
        const StoredText city = storedText(a.city.text);
        if (!city.chars.empty()) combined += U' ' + city.chars;
        if (combined.size() <= widthOf(Field::city)) {
            const std::string inCity = utf8Of(combined);
            report(Kind::postCodeInCity, a.postCode.source, a.postCode.text, Field::city, inCity,
                   formatted(_("is longer than the post-code field: written before the city, %s"),
                             quoted(inCity).c_str()));
            text(Field::city, inCity, a.city.empty() ? a.postCode.source : a.city.source);
            return;
        }
        const std::string why =
            lengthWhy(code.chars.size(), width) +
            formatted(_(", and before the city it makes %zu characters, more than the city's %zu"),
                      combined.size(), widthOf(Field::city));
        if (fit_) {
            items_.push_back({"PLZ", a.postCode.text, a.postCode.source, false, why});
        } else {
            report(Kind::problem, a.postCode.source, a.postCode.text, Field::postCode, {}, why);
        }
        text(Field::city, a.city);
    }

    // What a telephone is used for: two of one use and number are one telephone, while a line
    // that is the phone and the fax is both.
    static PhoneKind useOf(const Phone& phone) noexcept {
        const PhoneKind kind = phone.kind;
        return kind == PhoneKind::fax || kind == PhoneKind::telex ? kind : PhoneKind::voice;
    }

    void phones() {
        // A number that the contact has twice is one. The room of the lists is kept, as the
        // import fits a contact for every row.
        thread_local std::vector<const Phone*> phones;
        thread_local std::vector<char> done;
        thread_local std::vector<std::size_t> order;
        phones.clear();
        std::unordered_set<std::string> seen;  // for a contact of very many, where they are
        for (const Phone& p : contact_.phones) {
            if (p.number.empty()) continue;
            bool again = false;
            if (contact_.phones.size() <= 16) {
                again = std::any_of(phones.begin(), phones.end(), [&](const Phone* q) {
                    return useOf(*q) == useOf(p) && q->number.text == p.number.text;
                });
            } else {
                again = !seen.insert(static_cast<char>(useOf(p)) + p.number.text).second;
            }
            if (!again) phones.push_back(&p);
        }
        done.assign(phones.size(), false);
        auto into = [&](Field field, std::initializer_list<PhoneKind> kinds,
                        std::string_view label) {
            order.clear();
            for (std::size_t i = 0; i < phones.size(); ++i)
                if (std::find(kinds.begin(), kinds.end(), phones[i]->kind) != kinds.end())
                    order.push_back(i);
            auto rank = [&](std::size_t i) {
                const Phone& p = *phones[i];
                return std::tuple(preferenceRank(p.preference), p.kind != PhoneKind::voice,
                                  rankOfPlace(p.place, takenPlace_));
            };
            sortStably(order, [&](std::size_t a, std::size_t b) { return rank(a) < rank(b); });
            for (std::size_t i : order) {
                done[i] = true;
                if (number(field, phones[i]->number, label) != Outcome::moved) break;
            }
        };
        into(Field::phone, {PhoneKind::voice, PhoneKind::mobile}, "Telefon");
        into(Field::telex, {PhoneKind::telex}, "Telex");
        into(Field::fax, {PhoneKind::fax}, "Telefax");
        // The others go to the remarks, the mobile numbers first.
        for (bool mobiles : {true, false}) {
            for (std::size_t i = 0; i < phones.size(); ++i) {
                if (done[i] || (phones[i]->kind == PhoneKind::mobile) != mobiles) continue;
                furtherPhones_.push_back({phoneLabel(*phones[i]), phones[i]->number.text,
                                          phones[i]->number.source, false,
                                          _("is a further telephone")});
            }
        }
    }

    // The values without a field of their own, in the order in which they get the room that
    // is left: after the numbers that did not fit theirs.
    void extras() {
        std::vector<std::string_view> seen;
        for (const ContactValue& email : contact_.emails) {
            if (email.empty() || std::find(seen.begin(), seen.end(), email.text) != seen.end())
                continue;
            seen.push_back(email.text);
            items_.push_back(
                {"E-Mail", email.text, email.source, false, _("has no field of its own")});
        }
        for (Item& phone : furtherPhones_) items_.push_back(std::move(phone));
        if (!contact_.organisation.empty() && !organisationIsName_) {
            items_.push_back({"Firma", contact_.organisation.text, contact_.organisation.source,
                              true, _("has no field of its own")});
        }
        for (Item& item : addressItems_) items_.push_back(std::move(item));
        if (landItem_) items_.push_back(std::move(*landItem_));
    }

    // Each item into the first remark that has room for it, several in one remark apart by
    // "; ".
    void placeItems() {
        std::array<std::u32string, remarkCount> held;
        for (const Item& item : items_) {
            if (!fit_) {
                report(Kind::problem, item.source, item.value, {}, {}, item.why);
                continue;
            }
            StoredText s = storedText(item.label + ": " + item.value);
            std::string why = item.why;
            if (!s.missing.empty()) {
                appendJoined(why, missingWhy(s.missing), "; ");
                replaceMissing(s.chars);
            }
            std::optional<std::size_t> into;
            for (std::size_t slot = 0; slot < remarkCount && !into; ++slot) {
                if (noted_[slot]) continue;
                const std::size_t room =
                    held[slot].empty() ? remarkWidth : remarkWidth - held[slot].size();
                const std::size_t needs = s.chars.size() + (held[slot].empty() ? 0 : 2);
                if (needs <= room) into = slot;
            }
            if (!into && item.cuttable) {
                for (std::size_t slot = 0; slot < remarkCount && !into; ++slot) {
                    if (noted_[slot] || !held[slot].empty()) continue;
                    appendJoined(why, lengthWhy(s.chars.size(), remarkWidth), "; ");
                    s.chars = cutToWidth(s.chars, remarkWidth);
                    into = slot;
                }
            }
            if (!into) {
                report(Kind::leftOut, item.source, item.value, {}, {},
                       why + _(": no remark has room for it"));
                continue;
            }
            if (!held[*into].empty()) held[*into] += U"; ";
            held[*into] += s.chars;
            report(Kind::moved, item.source, item.value, remarkFields[*into], utf8Of(s.chars),
                   why + formatted(_(": moved to %s as %s"), remarkName(*into).c_str(),
                                   quoted(utf8Of(s.chars)).c_str()));
        }
        for (std::size_t slot = 0; slot < remarkCount; ++slot)
            if (!held[slot].empty()) out_.text[indexOf(remarkFields[slot])] = utf8Of(held[slot]);
    }

    const Contact& contact_;
    const bool fit_;
    const std::optional<Place> addressFirst_;
    FittedAddress& out_;
    std::array<bool, remarkCount> noted_{};  // the remark holds a note of the contact
    std::optional<Place> takenPlace_;
    bool organisationIsName_ = false;
    std::vector<Item> items_;  // for the remarks, in their order
    std::vector<Item> furtherPhones_;
    std::vector<Item> addressItems_;  // further addresses and a post office box
    std::optional<Item> landItem_;
};

}  // namespace

std::string describe(const FitReport& report) {
    if (report.kind == Kind::skipped) return report.why;
    std::string out = report.source.empty() ? std::string() : shownValue(report.source) + " ";
    return out + quoted(report.value) + ": " + report.why;
}

bool FittedAddress::refused() const noexcept {
    return std::any_of(reports.begin(), reports.end(),
                       [](const FitReport& r) { return r.kind == Kind::problem; });
}

void fitContact(const Contact& contact, const FitOptions& options, FittedAddress& out) {
    for (std::string& field : out.text) field.clear();
    out.reports.clear();
    out.skipped = false;
    Fitter(contact, options, out).run();
}

FittedAddress fitContact(const Contact& contact, const FitOptions& options) {
    FittedAddress out;
    fitContact(contact, options, out);
    return out;
}

std::size_t storedLength(std::string_view utf8) {
    return storedText(utf8).chars.size();
}

bool storedAsItIs(std::string_view utf8, Field field) noexcept {
    return isPlain(utf8, widthOf(field));
}

}  // namespace kartolino::tools
