// A vCard of any version (2.1, 3.0, 4.0, as phones, Outlook, Apple Contacts and iCloud,
// Thunderbird and the address books of other programs write them) as a contact.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "tools/ContactModel.h"
#include "tools/VCardFormat.h"

namespace kartolino::tools {

// N, FN, ORG, KIND and Apple's X-ABSHOWAS, every ADR, TEL and EMAIL with its kind and
// preference (TYPE in any version's spelling, PREF), NOTE; values decoded as VCardEncoding
// says. A value that cannot be read goes to `unplaced`. The names of the properties that no
// part of a contact takes (BDAY, URL, PHOTO ...) are added to `unused` once each, if given.
// The contact's sources view the card's property names: it lives no longer than the card.
void contactOfCard(const VCard& card, Contact& out,
                   std::vector<std::string_view>* unused = nullptr);

// What a property that contactOfCard reads gives a contact, in English as the catalogue has it
// ("postal addresses"), empty for the card's frame (VERSION); nothing for one that it leaves
// out (BDAY, PHOTO ...).
std::optional<std::string_view> meaningOfProperty(std::string_view name) noexcept;

}  // namespace kartolino::tools
