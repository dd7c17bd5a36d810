#include "records/AddressEntry.h"

namespace kartolino {

void enterAddresses(Context&) {}  // stub until the screen is built

}  // namespace kartolino
