#include "tools/ContactModel.h"

#include "tools/TextEncoding.h"
#include "tools/Translation.h"

namespace kartolino::tools {

bool PostalAddress::empty() const noexcept {
    return street.empty() && extended.empty() && poBox.empty() && postCode.empty() &&
           city.empty() && region.empty() && country.empty() && formatted.empty();
}

void Contact::clear() noexcept {
    for (ContactValue* v :
         {&givenName, &additionalNames, &familyName, &prefix, &suffix, &fullName, &organisation}) {
        v->text.clear();
        v->source = {};
    }
    isOrganisation = false;
    isPlace = false;
    addresses.clear();
    phones.clear();
    emails.clear();
    notes.clear();
    for (ContactValue& remark : remarks) {
        remark.text.clear();
        remark.source = {};
    }
    unplaced.clear();
}

namespace {

struct LabelWord {
    std::string_view word;  // lower case
    std::optional<Place> place;
    std::optional<PhoneKind> kind;
    bool preferred;
};

// The words of the labels that Google, Outlook, Thunderbird, khard and the vCard TYPE values
// use, and their German forms.
constexpr LabelWord labelWords[] = {
    {"home", Place::home, {}, false},
    {"private", Place::home, {}, false},
    {"privat", Place::home, {}, false},
    {"personal", Place::home, {}, false},
    {"work", Place::work, {}, false},
    {"business", Place::work, {}, false},
    {"office", Place::work, {}, false},
    {"arbeit", Place::work, {}, false},
    {"geschäftlich", Place::work, {}, false},
    {"dienstlich", Place::work, {}, false},
    {"other", Place::other, {}, false},
    {"weitere", Place::other, {}, false},
    {"weiteres", Place::other, {}, false},
    {"voice", {}, PhoneKind::voice, false},
    {"main", {}, PhoneKind::voice, false},
    {"cell", {}, PhoneKind::mobile, false},
    {"mobile", {}, PhoneKind::mobile, false},
    {"mobil", {}, PhoneKind::mobile, false},
    {"handy", {}, PhoneKind::mobile, false},
    {"iphone", {}, PhoneKind::mobile, false},
    {"pager", {}, PhoneKind::pager, false},
    {"fax", {}, PhoneKind::fax, false},
    {"telefax", {}, PhoneKind::fax, false},
    {"telex", {}, PhoneKind::telex, false},  // also the vCard's "X-TELEX"
    {"tlx", {}, PhoneKind::telex, false},
    {"pref", {}, {}, true},
    {"preferred", {}, {}, true},
};

struct KindNames {
    std::string_view name, german;
    int particularity;  // of two kinds that a label names the more particular counts: fax
};
// The names in English are those of the reports (translated where they are shown), the German
// ones those of the remarks, which are German whatever the language of the messages.
constexpr KindNames phoneKinds[] = {
    {N_("phone"), "Telefon", 0},  // voice
    {N_("mobile"), "Mobil", 1},  {N_("fax"), "Telefax", 4},
    {N_("pager"), "Pager", 2},   {N_("telex"), "Telex", 3},
};
constexpr std::pair<std::string_view, std::string_view> places[] = {
    {N_("home"), "privat"},
    {N_("work"), "geschäftlich"},
    {N_("other"), ""},
};

const KindNames& namesOf(PhoneKind kind) noexcept {
    return phoneKinds[static_cast<std::size_t>(kind)];
}

bool isWordByte(char c) noexcept {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (c >= '0' && c <= '9');
}

}  // namespace

void addMeaning(LabelMeaning& into, const LabelMeaning& more) noexcept {
    if (!into.place) into.place = more.place;
    if (more.kind &&
        (!into.kind || namesOf(*more.kind).particularity > namesOf(*into.kind).particularity))
        into.kind = more.kind;
    into.preferred = into.preferred || more.preferred;
}

LabelMeaning meaningOfLabel(std::string_view label) {
    LabelMeaning meaning;
    const std::size_t start = label.find_first_not_of(' ');
    if (start != std::string_view::npos && label[start] == '*') meaning.preferred = true;
    for (std::size_t pos = 0; pos < label.size();) {
        if (!isWordByte(label[pos])) {
            ++pos;
            continue;
        }
        std::size_t end = pos;
        while (end < label.size() && isWordByte(label[end])) ++end;
        const std::string word = lowerCased(label.substr(pos, end - pos));
        pos = end;
        for (const LabelWord& known : labelWords) {
            if (word == known.word) {
                addMeaning(meaning, {known.place, known.kind, known.preferred});
                break;
            }
        }
    }
    return meaning;
}

std::string_view placeName(Place place) noexcept {
    return places[static_cast<std::size_t>(place)].first;
}

std::string_view germanPlaceName(Place place) noexcept {
    return places[static_cast<std::size_t>(place)].second;
}

std::string_view phoneKindName(PhoneKind kind) noexcept {
    return namesOf(kind).name;
}

std::string_view germanPhoneKindName(PhoneKind kind) noexcept {
    return namesOf(kind).german;
}

}  // namespace kartolino::tools
