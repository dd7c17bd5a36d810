// What the address list on the screen and the printed list share.
#pragma once

#include <string_view>

#include "platform/AddressRecord.h"
#include "platform/Cp437.h"

namespace kartolino {

// The rule under the column heads: 80 times "═", a whole line.
inline constexpr std::string_view listRule =
    "════════════════════════════════════════════════════════════════════════════════"_cp;
static_assert(listRule.size() == 80);

// One field of a record's line at its column.
struct ListField {
    Field field;
    int column;
    bool trimmed;  // trailing blanks removed
};

}  // namespace kartolino
