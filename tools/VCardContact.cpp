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
enum class Read { n, fn, org, kind, showAs, adr, tel, email, note, frame };
struct ReadProperty {
    std::string_view name;
    Read what;
    std::string_view meaning;
};
constexpr ReadProperty readProperties[] = {
    {"N", Read::n, N_("given and family name")},
    {"FN", Read::fn, N_("the name as shown, where N has none")},
    {"ORG", Read::org, N_("organisation")},
    {"KIND", Read::kind, N_("whether the card stands for a person, a firm or a place")},
    {"X-ABSHOWAS", Read::showAs, N_("whether the card stands for a person or a firm")},
    {"ADR", Read::adr, N_("postal addresses")},
    {"TEL", Read::tel, N_("telephone, fax and telex numbers by their kind")},
    {"EMAIL", Read::email, N_("e-mail addresses")},
    {"NOTE", Read::note, N_("note")},
    {"VERSION", Read::frame, ""},
    {"LABEL", Read::frame, N_("an address as one text, where ADR gives it in parts")},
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
    for (const auto& [parameter, value] : property.parameters) {
        const std::string_view name = parameter;  // compared by length first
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
        const ReadProperty* read = readProperty(name);
        if (read == nullptr) {
            if (unused && std::find(unused->begin(), unused->end(), name) == unused->end())
                unused->push_back(name);
            continue;
        }
        // The card's frame, and LABEL, which gives again what ADR gives in parts.
        if (read->what == Read::frame) continue;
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
        if (read->what == Read::n || read->what == Read::org || read->what == Read::adr)
            componentsOf(value, parts);
        auto part = [&](std::size_t index, std::string_view between) {
            return ContactValue{component(parts[index], 0, between), name};
        };
        switch (read->what) {
            case Read::frame:
                break;  // passed over above
            case Read::n:
                out.familyName = part(0, " ");
                out.givenName = part(1, " ");
                out.additionalNames = part(2, " ");
                out.prefix = part(3, " ");
                out.suffix = part(4, " ");
                break;
            case Read::fn:
                out.fullName = text();
                break;
            case Read::org:
                out.organisation = part(0, " ");
                break;
            case Read::kind:
                out.isOrganisation = lowerCasedIs(value, "org");
                out.isPlace = lowerCasedIs(value, "location");
                break;
            case Read::showAs:
                out.isOrganisation = lowerCasedIs(value, "company");
                break;
            case Read::adr: {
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
                break;
            }
            case Read::tel: {
                const Kinds kinds = kindsOf(property);
                ContactValue number = text();
                number.text = std::string(withoutUriScheme(number.text));
                if (number.empty()) break;
                out.phones.push_back({kinds.meaning.kind.value_or(PhoneKind::voice),
                                      kinds.meaning.place.value_or(Place::other), kinds.preference,
                                      std::move(number)});
                break;
            }
            case Read::email: {
                ContactValue address = text();
                if (address.empty()) break;
                // By preference, those without one in the card's order after the others.
                const int rank = preferenceRank(kindsOf(property).preference);
                auto later = std::find_if(emailRanks.begin(), emailRanks.end(),
                                          [&](int other) { return other > rank; });
                const auto at = later - emailRanks.begin();
                emailRanks.insert(later, rank);
                out.emails.insert(out.emails.begin() + at, std::move(address));
                break;
            }
            case Read::note: {
                ContactValue note = text();
                if (!note.empty()) out.notes.push_back(std::move(note));
                break;
            }
        }
    }
}

}  // namespace kartolino::tools
