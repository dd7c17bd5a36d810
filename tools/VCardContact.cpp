#include "tools/VCardContact.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "tools/TextEncoding.h"
#include "tools/Translation.h"
#include "tools/VCardEncoding.h"

namespace kartolino::tools {

namespace {

// Properties read for their meaning to an address, with what they give it, or as the card's
// frame; the rest is unused.
struct ReadProperty {
    std::string_view name, meaning;
};
constexpr ReadProperty readProperties[] = {
    {"N", N_("given and family name")},
    {"FN", N_("the name as shown, where N has none")},
    {"ORG", N_("organisation")},
    {"KIND", N_("whether the card stands for a person, a firm or a place")},
    {"X-ABSHOWAS", N_("whether the card stands for a person or a firm")},
    {"ADR", N_("postal addresses")},
    {"TEL", N_("telephone, fax and telex numbers by their kind")},
    {"EMAIL", N_("e-mail addresses")},
    {"NOTE", N_("note")},
    {"VERSION", ""},
    {"LABEL", N_("an address as one text, where ADR gives it in parts")},
};

const ReadProperty* readProperty(std::string_view name) noexcept {
    for (const ReadProperty& p : readProperties)
        if (p.name == name) return &p;
    return nullptr;
}

// What the TYPE parameters of a property say, in all their spellings: "TYPE=work,voice",
// "TYPE=fax;TYPE=work", the bare "HOME;VOICE" of version 2.1, "type=pref" of version 3.0;
// PREF=1 of version 4.0 as the most preferred.
struct Kinds {
    LabelMeaning meaning;
    int preference = 0;
};

Kinds kindsOf(const VCardProperty& property) {
    Kinds kinds;
    for (const auto& [name, value] : property.parameters) {
        if (name == "TYPE") {
            addMeaning(kinds.meaning, meaningOfLabel(value));
        } else if (name == "PREF") {
            kinds.preference = std::max(1, std::atoi(value.c_str()));
        }
    }
    if (kinds.preference == 0 && kinds.meaning.preferred) kinds.preference = 1;
    return kinds;
}

std::string_view withoutUriScheme(std::string_view number) {
    if (lowerCasedIs(number.substr(0, 4), "tel:")) number.remove_prefix(4);
    return number;
}

}  // namespace

std::optional<std::string_view> meaningOfProperty(std::string_view name) noexcept {
    if (const ReadProperty* p = readProperty(name)) return p->meaning;
    return std::nullopt;
}

void contactOfCard(const VCard& card, Contact& out, std::vector<std::string_view>* unused) {
    out.clear();
    std::string why;
    std::vector<int> emailRanks;  // of out.emails
    for (const VCardProperty& property : card.properties) {
        const std::string_view name = property.name;
        if (readProperty(name) == nullptr) {
            if (unused && std::find(unused->begin(), unused->end(), name) == unused->end())
                unused->push_back(name);
            continue;
        }
        // Most values are UTF-8 as they stand, and are read where they stand.
        std::string_view value = property.value;
        std::optional<std::string> decoded;
        if (const ValueCoding coding = codingOf(property.parameters);
            coding.encoding != ValueEncoding::plain || !isValidUtf8(value)) {
            decoded = decodedValue(property.value, coding, &why);
            if (!decoded) {
                out.unplaced.push_back({{property.value, name}, why});
                continue;
            }
            value = *decoded;
        }
        auto text = [&] { return ContactValue{unescapeText(value), name}; };
        std::array<std::string_view, 7> parts{};  // of N, ORG and ADR, split once
        if (name == "N" || name == "ORG" || name == "ADR") componentsOf(value, parts);
        auto part = [&](std::size_t index, std::string_view between) {
            return ContactValue{component(parts[index], 0, between), name};
        };
        if (name == "N") {
            out.familyName = part(0, " ");
            out.givenName = part(1, " ");
            out.additionalNames = part(2, " ");
            out.prefix = part(3, " ");
            out.suffix = part(4, " ");
        } else if (name == "FN") {
            out.fullName = text();
        } else if (name == "ORG") {
            out.organisation = part(0, " ");
        } else if (name == "KIND") {
            out.isOrganisation = lowerCasedIs(value, "org");
            out.isPlace = lowerCasedIs(value, "location");
        } else if (name == "X-ABSHOWAS") {
            out.isOrganisation = lowerCasedIs(value, "company");
        } else if (name == "ADR") {
            const Kinds kinds = kindsOf(property);
            PostalAddress address;
            address.place = kinds.meaning.place.value_or(Place::other);
            address.preference = kinds.preference;
            address.group = static_cast<int>(out.addresses.size()) + 1;
            address.poBox = part(0, ", ");
            address.extended = part(1, ", ");
            address.street = part(2, ", ");
            address.city = part(3, " ");
            address.region = part(4, " ");
            address.postCode = part(5, " ");
            address.country = part(6, " ");
            if (!address.empty()) out.addresses.push_back(std::move(address));
        } else if (name == "TEL") {
            const Kinds kinds = kindsOf(property);
            ContactValue number = text();
            number.text = std::string(withoutUriScheme(number.text));
            if (number.empty()) continue;
            out.phones.push_back({kinds.meaning.kind.value_or(PhoneKind::voice),
                                  kinds.meaning.place.value_or(Place::other), kinds.preference,
                                  std::move(number)});
        } else if (name == "EMAIL") {
            ContactValue address = text();
            if (address.empty()) continue;
            // By preference, those without one in the card's order after the others.
            const int rank = preferenceRank(kindsOf(property).preference);
            auto later = std::find_if(emailRanks.begin(), emailRanks.end(),
                                      [&](int other) { return other > rank; });
            const auto at = later - emailRanks.begin();
            emailRanks.insert(later, rank);
            out.emails.insert(out.emails.begin() + at, std::move(address));
        } else if (name == "NOTE") {
            ContactValue note = text();
            if (!note.empty()) out.notes.push_back(std::move(note));
        }
    }
}

}  // namespace kartolino::tools
