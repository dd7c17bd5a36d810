#pragma once

#include "platform/Context.h"

namespace kartolino {

// "Suchen & Ändern der Personen - Daten": page through the addresses, search and change them.
void browseAddresses(Context& context);

}  // namespace kartolino
