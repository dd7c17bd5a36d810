#pragma once

#include "platform/Context.h"

namespace kartolino {

// "Liste der Personen - Daten": the addresses nine to a page; a capital D prints the list.
// Only one record is held at a time, so a file of any length pages in the same memory.
void showAddressList(Context& context);

}  // namespace kartolino
