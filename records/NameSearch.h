#pragma once

#include <cstdint>

#include "platform/Context.h"
#include "records/AddressFile.h"

namespace kartolino {

// Finds a record whose first or last name equals the typed text exactly. `recordNumber` comes
// back as the hit, 1 when nothing (more) was found, or unchanged when the user typed nothing.
// The file's record buffer holds the records read meanwhile.
void searchByName(Context& context, AddressFile& file, std::int64_t& recordNumber);

}  // namespace kartolino
