#pragma once

#include "platform/Context.h"

namespace kartolino {

// "Liste der Personen - Daten": the addresses nine to a page; a capital D prints the list.
void showAddressList(Context& context);

}  // namespace kartolino
