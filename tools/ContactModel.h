// A contact as the address programs of other makers hold it: names, an organisation, any
// number of postal addresses, telephones and e-mail addresses, and notes. Readers of their CSV
// and vCard files fill it; the fitting turns it into the eleven fields of an address.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kartolino::tools {

// Where an address or a telephone belongs.
enum class Place : std::uint8_t { home, work, other };
enum class PhoneKind : std::uint8_t { voice, mobile, fax, pager, telex };

// A value as UTF-8 and where it came from: the CSV column's heading or the vCard property's
// name, for the reports. The source's text lives in the column map or the card that the
// contact was read from.
struct ContactValue {
    std::string text;
    std::string_view source;
    bool empty() const noexcept { return text.empty(); }
};

// A preference as it sorts: 1 first, a value without one (0) after every value with one.
constexpr int preferenceRank(int preference) noexcept {
    return preference > 0 ? preference : 101;
}

struct PostalAddress {
    Place place = Place::other;
    int preference = 0;  // 1 is the most preferred; 0: none given
    int group = 0;       // which address of the row or card gave it, for the readers
    ContactValue street, extended, poBox, postCode, city, region, country;
    ContactValue formatted;  // the whole address as one text, where a program writes it so
    bool empty() const noexcept;
};

struct Phone {
    PhoneKind kind = PhoneKind::voice;
    Place place = Place::other;
    int preference = 0;
    ContactValue number;
};

struct Contact {
    ContactValue givenName, additionalNames, familyName, prefix, suffix;
    ContactValue fullName;  // the name as shown, where the parts may be missing
    ContactValue organisation;
    bool isOrganisation = false;  // the card says it stands for the organisation itself
    bool isPlace = false;  // it stands for a place (KIND:location): its full name is no person's
    std::vector<PostalAddress> addresses;
    std::vector<Phone> phones;
    std::vector<ContactValue> emails;  // the preferred first
    std::vector<ContactValue> notes;   // free text, line breaks included
    // The program's own three remarks, each in its place, from a file of its own layout.
    std::array<ContactValue, 3> remarks;
    // Values that were read but mean nothing to an address: a field beyond the header row, a
    // value in a character set that cannot be read.
    struct Unplaced {
        ContactValue value;
        std::string why;  // "lies beyond the header row"
    };
    std::vector<Unplaced> unplaced;

    void clear() noexcept;  // the room of the vectors kept
};

// What a label of another program says about an address, a telephone or an e-mail address,
// in English or German and any case: "Work Fax", "* Home", "cell", "HOME,VOICE", "pref",
// "dienstlich". Words that say nothing of these are passed over.
struct LabelMeaning {
    std::optional<Place> place;
    std::optional<PhoneKind> kind;  // the most particular that it names: fax over voice
    bool preferred = false;         // "pref", or Google's "*" before the label
};
LabelMeaning meaningOfLabel(std::string_view label);
// Folds another label's meaning in: "TEL;HOME;FAX" gives each word as its own label.
void addMeaning(LabelMeaning& into, const LabelMeaning& more) noexcept;

// The names of the kinds: in the reports ("home", "mobile") and, in German, before a value in
// a remark ("privat", "Mobil"); "" for a place of no kind.
std::string_view placeName(Place place) noexcept;
std::string_view germanPlaceName(Place place) noexcept;
std::string_view phoneKindName(PhoneKind kind) noexcept;        // "phone", "mobile", "fax" ...
std::string_view germanPhoneKindName(PhoneKind kind) noexcept;  // "Telefon", "Mobil" ...

}  // namespace kartolino::tools
