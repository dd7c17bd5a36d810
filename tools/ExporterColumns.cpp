#include "tools/ExporterColumns.h"

#include <algorithm>
#include <array>

#include "tools/AddressFields.h"
#include "tools/TextEncoding.h"
#include "tools/Translation.h"

namespace kartolino::tools {

namespace {

using enum ContactPart;

// A heading and what its column feeds; "#" in a heading stands for the number of a group
// ("Phone # - Value" is "Phone 1 - Value", "Phone 2 - Value" ...).
struct Heading {
    std::string_view text;
    ColumnTarget target;
};

// A heading that is left out for a reason worth telling.
struct NotedHeading {
    std::string_view text;
    std::string_view why;
};

// The addresses in columns of their own (Outlook's "Home Street", Thunderbird's "Work City")
// are groups of fixed numbers.
constexpr int homeGroup = 1, workGroup = 2, otherGroup = 3;

constexpr ColumnTarget the(ContactPart part) {
    return {part};
}
constexpr ColumnTarget home(ContactPart part) {
    return {part, Place::home, PhoneKind::voice, homeGroup};
}
constexpr ColumnTarget work(ContactPart part) {
    return {part, Place::work, PhoneKind::voice, workGroup};
}
constexpr ColumnTarget other(ContactPart part) {
    return {part, Place::other, PhoneKind::voice, otherGroup};
}
constexpr ColumnTarget tel(PhoneKind kind, Place place, bool preferred = false) {
    return {phone, place, kind, 0, preferred};
}

// The reasons are in English, for the import to show in the user's language.
constexpr std::string_view outlookLocationWhy = N_("Outlook's place of meetings, not a city");
constexpr std::string_view googleLocationWhy = N_("Google's place of meetings, not a city");
constexpr std::string_view assistantWhy = N_("the assistant's number, not the contact's");

// Google Contacts, both layouts: the numbered address groups.
constexpr Heading googleAddress[] = {
    {"Address # - Formatted", the(formattedAddress)},
    {"Address # - Street", the(street)},
    {"Address # - City", the(city)},
    {"Address # - PO Box", the(poBox)},
    {"Address # - Region", the(region)},
    {"Address # - Postal Code", the(postCode)},
    {"Address # - Country", the(country)},
    {"Address # - Extended Address", the(extendedAddress)},
};

// Google Contacts' export since 2023 ("Google CSV" in contacts.google.com).
constexpr Heading googleCurrent[] = {
    {"First Name", the(givenName)},
    {"Middle Name", the(additionalNames)},
    {"Last Name", the(familyName)},
    {"Name Prefix", the(prefix)},
    {"Name Suffix", the(suffix)},
    {"Organization Name", the(organisation)},
    {"Notes", the(note)},
    {"E-mail # - Label", the(emailLabel)},
    {"E-mail # - Value", the(email)},
    {"Phone # - Label", the(phoneLabel)},
    {"Phone # - Value", the(phone)},
    {"Address # - Label", the(addressLabel)},
};

// Google Contacts' older export ("Google CSV" of the old contacts manager).
constexpr Heading googleOlder[] = {
    {"Name", the(fullName)},
    {"Given Name", the(givenName)},
    {"Additional Name", the(additionalNames)},
    {"Family Name", the(familyName)},
    {"Name Prefix", the(prefix)},
    {"Name Suffix", the(suffix)},
    {"Notes", the(note)},
    {"Organization # - Name", the(organisation)},
    {"E-mail # - Type", the(emailLabel)},
    {"E-mail # - Value", the(email)},
    {"Phone # - Type", the(phoneLabel)},
    {"Phone # - Value", the(phone)},
    {"Address # - Type", the(addressLabel)},
};
constexpr NotedHeading googleOlderNoted[] = {{"Location", googleLocationWhy}};

// Outlook's "Comma Separated Values" export with English headings.
constexpr Heading outlookEnglish[] = {
    {"Title", the(prefix)},
    {"First Name", the(givenName)},
    {"Middle Name", the(additionalNames)},
    {"Last Name", the(familyName)},
    {"Suffix", the(suffix)},
    {"Company", the(organisation)},
    {"Business Street", work(street)},
    {"Business Street 2", work(extendedAddress)},
    {"Business Street 3", work(extendedAddress)},
    {"Business City", work(city)},
    {"Business State", work(region)},
    {"Business Postal Code", work(postCode)},
    {"Business Country/Region", work(country)},
    {"Business Country", work(country)},
    {"Business Address PO Box", work(poBox)},
    {"Home Street", home(street)},
    {"Home Street 2", home(extendedAddress)},
    {"Home Street 3", home(extendedAddress)},
    {"Home City", home(city)},
    {"Home State", home(region)},
    {"Home Postal Code", home(postCode)},
    {"Home Country/Region", home(country)},
    {"Home Country", home(country)},
    {"Home Address PO Box", home(poBox)},
    {"Other Street", other(street)},
    {"Other Street 2", other(extendedAddress)},
    {"Other Street 3", other(extendedAddress)},
    {"Other City", other(city)},
    {"Other State", other(region)},
    {"Other Postal Code", other(postCode)},
    {"Other Country/Region", other(country)},
    {"Other Country", other(country)},
    {"Other Address PO Box", other(poBox)},
    {"Primary Phone", tel(PhoneKind::voice, Place::other, true)},
    {"Home Phone", tel(PhoneKind::voice, Place::home)},
    {"Home Phone 2", tel(PhoneKind::voice, Place::home)},
    {"Business Phone", tel(PhoneKind::voice, Place::work)},
    {"Business Phone 2", tel(PhoneKind::voice, Place::work)},
    {"Company Main Phone", tel(PhoneKind::voice, Place::work)},
    {"Other Phone", tel(PhoneKind::voice, Place::other)},
    {"Car Phone", tel(PhoneKind::voice, Place::other)},
    {"ISDN", tel(PhoneKind::voice, Place::other)},
    {"Radio Phone", tel(PhoneKind::voice, Place::other)},
    {"TTY/TDD Phone", tel(PhoneKind::voice, Place::other)},
    {"Mobile Phone", tel(PhoneKind::mobile, Place::other)},
    {"Pager", tel(PhoneKind::pager, Place::other)},
    {"Home Fax", tel(PhoneKind::fax, Place::home)},
    {"Business Fax", tel(PhoneKind::fax, Place::work)},
    {"Other Fax", tel(PhoneKind::fax, Place::other)},
    {"Telex", tel(PhoneKind::telex, Place::other)},
    {"E-mail Address", the(email)},
    {"E-mail 2 Address", the(email)},
    {"E-mail 3 Address", the(email)},
    {"Notes", the(note)},
};
constexpr NotedHeading outlookEnglishNoted[] = {
    {"Location", outlookLocationWhy},
    {"Assistant's Phone", assistantWhy},
};

// Outlook's export with German headings ("Kommagetrennte Werte").
constexpr Heading outlookGerman[] = {
    {"Anrede", the(prefix)},
    {"Vorname", the(givenName)},
    {"Weitere Vornamen", the(additionalNames)},
    {"Nachname", the(familyName)},
    {"Suffix", the(suffix)},
    {"Firma", the(organisation)},
    {"Straße geschäftlich", work(street)},
    {"Straße geschäftlich 2", work(extendedAddress)},
    {"Straße geschäftlich 3", work(extendedAddress)},
    {"Ort geschäftlich", work(city)},
    {"Region geschäftlich", work(region)},
    {"Postleitzahl geschäftlich", work(postCode)},
    {"Land/Region geschäftlich", work(country)},
    {"Postfach geschäftlich", work(poBox)},
    {"Straße privat", home(street)},
    {"Straße privat 2", home(extendedAddress)},
    {"Straße privat 3", home(extendedAddress)},
    {"Ort privat", home(city)},
    {"Bundesland/Kanton privat", home(region)},
    {"Postleitzahl privat", home(postCode)},
    {"Land/Region privat", home(country)},
    {"Postfach privat", home(poBox)},
    {"Weitere Straße", other(street)},
    {"Weitere Straße 2", other(extendedAddress)},
    {"Weitere Straße 3", other(extendedAddress)},
    {"Weiterer Ort", other(city)},
    {"Weiteres/r Bundesland/Kanton", other(region)},
    {"Weitere Postleitzahl", other(postCode)},
    {"Weiteres/e Land/Region", other(country)},
    {"Weiteres/r Land/Region", other(country)},
    {"Weiteres Postfach", other(poBox)},
    {"Haupttelefon", tel(PhoneKind::voice, Place::other, true)},
    {"Telefon privat", tel(PhoneKind::voice, Place::home)},
    {"Telefon privat 2", tel(PhoneKind::voice, Place::home)},
    {"Telefon geschäftlich", tel(PhoneKind::voice, Place::work)},
    {"Telefon geschäftlich 2", tel(PhoneKind::voice, Place::work)},
    {"Telefon Firma", tel(PhoneKind::voice, Place::work)},
    {"Weiteres Telefon", tel(PhoneKind::voice, Place::other)},
    {"Autotelefon", tel(PhoneKind::voice, Place::other)},
    {"ISDN", tel(PhoneKind::voice, Place::other)},
    {"Telefon für Hörbehinderte", tel(PhoneKind::voice, Place::other)},
    {"Mobiltelefon", tel(PhoneKind::mobile, Place::other)},
    {"Mobiltelefon 2", tel(PhoneKind::mobile, Place::other)},
    {"Pager", tel(PhoneKind::pager, Place::other)},
    {"Fax privat", tel(PhoneKind::fax, Place::home)},
    {"Fax geschäftlich", tel(PhoneKind::fax, Place::work)},
    {"Weiteres Fax", tel(PhoneKind::fax, Place::other)},
    {"Telex", tel(PhoneKind::telex, Place::other)},
    {"E-Mail-Adresse", the(email)},
    {"E-Mail 2: Adresse", the(email)},
    {"E-Mail 3: Adresse", the(email)},
    {"Notizen", the(note)},
};
constexpr NotedHeading outlookGermanNoted[] = {
    {"Ort", outlookLocationWhy},
    {"Telefon Assistent", assistantWhy},
};

// Thunderbird's address book exported as "Comma Separated" with English headings.
constexpr Heading thunderbirdEnglish[] = {
    {"First Name", the(givenName)},
    {"Last Name", the(familyName)},
    {"Display Name", the(fullName)},
    {"Primary Email", the(email)},
    {"Secondary Email", the(email)},
    {"Work Phone", tel(PhoneKind::voice, Place::work)},
    {"Home Phone", tel(PhoneKind::voice, Place::home)},
    {"Fax Number", tel(PhoneKind::fax, Place::other)},
    {"Pager Number", tel(PhoneKind::pager, Place::other)},
    {"Mobile Number", tel(PhoneKind::mobile, Place::other)},
    {"Home Address", home(street)},
    {"Home Address 2", home(extendedAddress)},
    {"Home City", home(city)},
    {"Home State", home(region)},
    {"Home ZipCode", home(postCode)},
    {"Home Country", home(country)},
    {"Work Address", work(street)},
    {"Work Address 2", work(extendedAddress)},
    {"Work City", work(city)},
    {"Work State", work(region)},
    {"Work ZipCode", work(postCode)},
    {"Work Country", work(country)},
    {"Organization", the(organisation)},
    {"Notes", the(note)},
};

// The same with German headings.
constexpr Heading thunderbirdGerman[] = {
    {"Vorname", the(givenName)},
    {"Nachname", the(familyName)},
    {"Anzeigename", the(fullName)},
    {"Primäre E-Mail-Adresse", the(email)},
    {"Sekundäre E-Mail-Adresse", the(email)},
    {"Tel. dienstlich", tel(PhoneKind::voice, Place::work)},
    {"Tel. privat", tel(PhoneKind::voice, Place::home)},
    {"Fax-Nummer", tel(PhoneKind::fax, Place::other)},
    {"Pager-Nummer", tel(PhoneKind::pager, Place::other)},
    {"Mobil-Tel.-Nr.", tel(PhoneKind::mobile, Place::other)},
    {"Privat: Adresse", home(street)},
    {"Privat: Adresse 2", home(extendedAddress)},
    {"Privat: Ort", home(city)},
    {"Privat: Bundesland", home(region)},
    {"Privat: PLZ", home(postCode)},
    {"Privat: Land", home(country)},
    {"Dienstlich: Adresse", work(street)},
    {"Dienstlich: Adresse 2", work(extendedAddress)},
    {"Dienstlich: Ort", work(city)},
    {"Dienstlich: Bundesland", work(region)},
    {"Dienstlich: PLZ", work(postCode)},
    {"Dienstlich: Land", work(country)},
    {"Organisation", the(organisation)},
    {"Notizen", the(note)},
};

// khard's CSV for new contacts (its template.csv).
constexpr Heading khard[] = {
    {"Formatted name", the(fullName)},     {"Prefix", the(prefix)},
    {"First name", the(givenName)},        {"Additional #", the(additionalNames)},
    {"Last name", the(familyName)},        {"Suffix", the(suffix)},
    {"Organisation #", the(organisation)}, {"Phone # - type", the(phoneLabel)},
    {"Phone # - value", the(phone)},       {"Email # - type", the(emailLabel)},
    {"Email # - value", the(email)},       {"Address # - type", the(addressLabel)},
    {"Address # - Box", the(poBox)},       {"Address # - Extended", the(extendedAddress)},
    {"Address # - Street", the(street)},   {"Address # - Code", the(postCode)},
    {"Address # - City", the(city)},       {"Address # - Region", the(region)},
    {"Address # - Country", the(country)}, {"Note", the(note)},
};

struct ExporterTable {
    Exporter exporter;
    std::string_view name;
    std::span<const Heading> headings;
    std::span<const Heading> more;  // shared with another exporter
    std::span<const NotedHeading> noted;
};

constexpr ExporterTable exporters[] = {
    {Exporter::googleCurrent,
     N_("Google Contacts (current layout)"),
     googleCurrent,
     googleAddress,
     {}},
    {Exporter::googleOlder, N_("Google Contacts (older layout)"), googleOlder, googleAddress,
     googleOlderNoted},
    {Exporter::outlookEnglish, N_("Outlook (English)"), outlookEnglish, {}, outlookEnglishNoted},
    {Exporter::outlookGerman, N_("Outlook (German)"), outlookGerman, {}, outlookGermanNoted},
    {Exporter::thunderbirdEnglish, N_("Thunderbird (English)"), thunderbirdEnglish, {}, {}},
    {Exporter::thunderbirdGerman, N_("Thunderbird (German)"), thunderbirdGerman, {}, {}},
    {Exporter::khard, "khard", khard, {}, {}},
};

// The group number where `pattern` ("Phone # - Value") matches `heading`, 0 for a pattern
// without "#", nothing where it does not match.
std::optional<int> match(std::string_view pattern, std::string_view heading) noexcept {
    const std::size_t hash = pattern.find('#');
    if (hash == std::string_view::npos) {
        if (heading == pattern) return 0;
        return std::nullopt;
    }
    const std::string_view before = pattern.substr(0, hash), after = pattern.substr(hash + 1);
    if (heading.size() <= before.size() + after.size() || !heading.starts_with(before) ||
        !heading.ends_with(after))
        return std::nullopt;
    const std::string_view digits =
        heading.substr(before.size(), heading.size() - before.size() - after.size());
    if (digits.size() > 3 || digits.front() == '0') return std::nullopt;
    int number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + (c - '0');
    }
    return number;
}

std::optional<ColumnTarget> targetIn(std::span<const Heading> headings, std::string_view text) {
    for (const Heading& heading : headings) {
        if (std::optional<int> group = match(heading.text, text)) {
            ColumnTarget target = heading.target;
            if (*group > 0) target.group = *group;
            return target;
        }
    }
    return std::nullopt;
}

std::optional<ColumnTarget> targetIn(const ExporterTable& table, std::string_view text) {
    std::optional<ColumnTarget> target = targetIn(table.headings, text);
    return target ? target : targetIn(table.more, text);
}

std::string_view notedWhy(const ExporterTable& table, std::string_view text) {
    for (const NotedHeading& noted : table.noted)
        if (noted.text == text) return noted.why;
    return {};
}

// The program's own headings: the eleven fields by any of their spellings, and the three
// values without a field that spreadsheets of addresses often have.
std::optional<ColumnTarget> ownTarget(std::string_view text) {
    if (std::optional<Field> field = fieldOfColumnName(text)) {
        switch (*field) {
            case Field::firstName:
                return the(givenName);
            case Field::lastName:
                return the(familyName);
            case Field::street:
                return ColumnTarget{street, Place::other, PhoneKind::voice, 1};
            case Field::postCode:
                return ColumnTarget{postCode, Place::other, PhoneKind::voice, 1};
            case Field::city:
                return ColumnTarget{city, Place::other, PhoneKind::voice, 1};
            case Field::phone:
                return tel(PhoneKind::voice, Place::other);
            case Field::telex:
                return tel(PhoneKind::telex, Place::other);
            case Field::fax:
                return tel(PhoneKind::fax, Place::other);
            case Field::remark1:
                return ColumnTarget{remark, Place::other, PhoneKind::voice, 1};
            case Field::remark2:
                return ColumnTarget{remark, Place::other, PhoneKind::voice, 2};
            case Field::remark3:
                return ColumnTarget{remark, Place::other, PhoneKind::voice, 3};
        }
    }
    const std::string lower = lowerCased(text);
    for (std::string_view e : {"e-mail", "email", "e-mail-adresse", "mail"})
        if (lower == e) return the(email);
    for (std::string_view m : {"mobil", "mobile", "handy", "mobiltelefon"})
        if (lower == m) return tel(PhoneKind::mobile, Place::other);
    for (std::string_view o : {"firma", "company", "organisation", "organization"})
        if (lower == o) return the(organisation);
    return std::nullopt;
}

// Parts of which a contact has several, so that two columns may feed them.
bool takesSeveral(ContactPart part) noexcept {
    switch (part) {
        case additionalNames:
        case organisation:
        case extendedAddress:
        case phone:
        case email:
        case note:
            return true;
        default:
            return false;
    }
}

std::optional<ContactPart> labelPartOf(ContactPart part) noexcept {
    switch (part) {
        case phone:
            return phoneLabel;
        case email:
            return emailLabel;
        case street:
        case extendedAddress:
        case poBox:
        case postCode:
        case city:
        case region:
        case country:
        case formattedAddress:
            return addressLabel;
        default:
            return std::nullopt;
    }
}

std::string trimmed(std::string_view text) {
    const std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos) return {};
    return std::string(text.substr(start, text.find_last_not_of(" \t") - start + 1));
}

}  // namespace

std::string_view exporterName(Exporter exporter) noexcept {
    for (const ExporterTable& table : exporters)
        if (table.exporter == exporter) return table.name;
    return N_("the program's own layout");
}

std::string describe(const ColumnTarget& target) {
    const int number = target.group;
    auto ofAddress = [&](const char* part) {
        std::string address;
        if (target.group == homeGroup && target.place == Place::home) {
            address = _("home address");
        } else if (target.group == workGroup && target.place == Place::work) {
            address = _("work address");
        } else if (target.group == otherGroup && target.place == Place::other) {
            address = _("other address");
        } else {
            address = formatted(_("address %d"), number);
        }
        return address + ": " + _(part);
    };
    switch (target.part) {
        case givenName:
            return _("given name");
        case additionalNames:
            return _("additional names");
        case familyName:
            return _("family name");
        case prefix:
            return _("name prefix");
        case suffix:
            return _("name suffix");
        case fullName:
            return _("full name");
        case organisation:
            return _("organisation");
        case street:
            return ofAddress(N_("street"));
        case extendedAddress:
            return ofAddress(N_("second street line"));
        case poBox:
            return ofAddress(N_("post office box"));
        case postCode:
            return ofAddress(N_("post code"));
        case city:
            return ofAddress(N_("city"));
        case region:
            return ofAddress(N_("region"));
        case country:
            return ofAddress(N_("country"));
        case formattedAddress:
            return ofAddress(N_("as one text"));
        case addressLabel:
            return formatted(_("kind of address %d"), number);
        case phoneLabel:
            return formatted(_("kind of phone %d"), number);
        case emailLabel:
            return formatted(_("kind of e-mail %d"), number);
        case email:
            return target.group > 0 ? formatted(_("e-mail %d"), number) : _("e-mail");
        case note:
            return _("note");
        case remark:
            return formatted(_("remark %d"), number);
        case phone:
            break;
    }
    if (target.group > 0) return formatted(_("phone %d"), number);
    std::string kind = _(phoneKindName(target.kind).data());
    if (target.place != Place::other) kind += formatted(" (%s)", _(placeName(target.place).data()));
    if (target.preferred) kind += _(" (preferred)");
    return kind;
}

bool ColumnMap::usesNoColumn() const noexcept {
    return std::none_of(targets.begin(), targets.end(),
                        [](const std::optional<ColumnTarget>& t) { return t.has_value(); });
}

ColumnMap mapColumns(std::span<const std::string> given) {
    ColumnMap map;
    for (const std::string& heading : given) map.headings.push_back(trimmed(heading));

    // The exporter that knows the most headings; the own layout where it knows as many.
    const ExporterTable* chosen = nullptr;
    std::size_t best = 0;
    for (const std::string& heading : map.headings)
        if (ownTarget(heading)) ++best;
    for (const ExporterTable& table : exporters) {
        std::size_t known = 0;
        for (const std::string& heading : map.headings)
            if (targetIn(table, heading) || !notedWhy(table, heading).empty()) ++known;
        if (known > best) {
            best = known;
            chosen = &table;
        }
    }
    if (chosen != nullptr) map.exporter = chosen->exporter;

    for (std::size_t i = 0; i < map.headings.size(); ++i) {
        const std::string& heading = map.headings[i];
        std::optional<ColumnTarget> target =
            chosen ? targetIn(*chosen, heading) : ownTarget(heading);
        std::string_view why = chosen ? notedWhy(*chosen, heading) : std::string_view();
        if (target && !takesSeveral(target->part)) {
            for (std::size_t j = 0; j < i; ++j) {
                if (map.targets[j] == target) {
                    why = N_("names what an earlier column names");
                    target.reset();
                    break;
                }
            }
        }
        if (!target) map.leftOut.push_back({i, heading, why});
        map.targets.push_back(target);
    }

    map.labelColumns.resize(map.targets.size());
    for (std::size_t i = 0; i < map.targets.size(); ++i) {
        const std::optional<ColumnTarget>& target = map.targets[i];
        if (!target || target->part == remark || target->group == 0) continue;
        const std::optional<ContactPart> labelPart = labelPartOf(target->part);
        if (!labelPart) continue;
        for (std::size_t j = 0; j < map.targets.size(); ++j) {
            const std::optional<ColumnTarget>& label = map.targets[j];
            if (label && label->part == *labelPart && label->group == target->group) {
                map.labelColumns[i] = j;
                break;
            }
        }
    }
    return map;
}

namespace {

constexpr const char* beyondHeader = N_("a field beyond the header row");
constexpr const char* noHeading = N_("has no heading");
constexpr std::string_view googleSeparator = " ::: ";

void set(ContactValue& into, std::string_view value, std::string_view source) {
    into.text.assign(value);
    into.source = source;
}

void append(ContactValue& into, std::string_view value, std::string_view source,
            std::string_view between) {
    if (into.text.empty()) {
        set(into, value, source);
        return;
    }
    into.text += between;
    into.text += value;
}

// Calls each(part) for the values that Google joins with " ::: " in one field.
template <class Each>
void forEachValue(std::string_view value, Each&& each) {
    for (std::size_t at; (at = value.find(googleSeparator)) != std::string_view::npos;) {
        if (at > 0) each(value.substr(0, at));
        value.remove_prefix(at + googleSeparator.size());
    }
    if (!value.empty()) each(value);
}

PostalAddress& addressOf(Contact& contact, const ColumnTarget& target,
                         std::optional<LabelMeaning> label) {
    for (PostalAddress& address : contact.addresses)
        if (address.group == target.group) return address;
    PostalAddress& address = contact.addresses.emplace_back();
    address.group = target.group;
    address.place = target.place;
    if (label) {
        address.place = label->place.value_or(Place::other);
        if (label->preferred) address.preference = 1;
    }
    return address;
}

}  // namespace

void contactOfRow(const ColumnMap& map, std::span<const std::string_view> values, Contact& out) {
    out.clear();
    std::ptrdiff_t preferredEmails = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::string_view value = values[i];
        if (value.find_first_not_of(" \t") == std::string_view::npos) continue;
        if (i >= map.targets.size()) {
            out.unplaced.push_back({{std::string(value), _(beyondHeader)}, _(noHeading)});
            continue;
        }
        if (!map.targets[i]) continue;
        const ColumnTarget& target = *map.targets[i];
        const std::string_view source = map.headings[i];
        std::optional<LabelMeaning> label;
        if (map.labelColumns[i] && *map.labelColumns[i] < values.size())
            label = meaningOfLabel(values[*map.labelColumns[i]]);
        else if (map.labelColumns[i])
            label = LabelMeaning{};
        switch (target.part) {
            case givenName:
                set(out.givenName, value, source);
                break;
            case additionalNames:
                append(out.additionalNames, value, source, " ");
                break;
            case familyName:
                set(out.familyName, value, source);
                break;
            case prefix:
                set(out.prefix, value, source);
                break;
            case suffix:
                set(out.suffix, value, source);
                break;
            case fullName:
                set(out.fullName, value, source);
                break;
            case organisation:
                append(out.organisation, value, source, ", ");
                break;
            case street:
                set(addressOf(out, target, label).street, value, source);
                break;
            case extendedAddress:
                append(addressOf(out, target, label).extended, value, source, ", ");
                break;
            case poBox:
                set(addressOf(out, target, label).poBox, value, source);
                break;
            case postCode:
                set(addressOf(out, target, label).postCode, value, source);
                break;
            case city:
                set(addressOf(out, target, label).city, value, source);
                break;
            case region:
                set(addressOf(out, target, label).region, value, source);
                break;
            case country:
                set(addressOf(out, target, label).country, value, source);
                break;
            case formattedAddress:
                set(addressOf(out, target, label).formatted, value, source);
                break;
            case addressLabel:
            case phoneLabel:
            case emailLabel:
                break;  // read with the values they label
            case phone:
                forEachValue(value, [&](std::string_view number) {
                    Phone& p = out.phones.emplace_back();
                    p.kind = target.kind;
                    p.place = target.place;
                    p.preference = target.preferred ? 1 : 0;
                    if (label) {
                        p.kind = label->kind.value_or(PhoneKind::voice);
                        p.place = label->place.value_or(Place::other);
                        p.preference = label->preferred ? 1 : 0;
                    }
                    set(p.number, number, source);
                });
                break;
            case email: {
                // The preferred ones first, in their order.
                const bool first = label && label->preferred;
                forEachValue(value, [&](std::string_view address) {
                    auto at = first ? out.emails.begin() + preferredEmails++ : out.emails.end();
                    set(*out.emails.insert(at, ContactValue{}), address, source);
                });
                break;
            }
            case note:
                out.notes.push_back({std::string(value), source});
                break;
            case remark:
                if (target.group >= 1 && target.group <= 3)
                    set(out.remarks[static_cast<std::size_t>(target.group - 1)], value, source);
                break;
        }
    }
}

}  // namespace kartolino::tools
