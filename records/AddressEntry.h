#pragma once

#include "platform/Context.h"

namespace kartolino {

// "Eingabe der Personen - Daten": new addresses are typed in and appended one by one.
void enterAddresses(Context& context);

}  // namespace kartolino
