#include "records/AddressBrowser.h"

namespace kartolino {

void browseAddresses(Context&) {}  // stub until the screen is built

}  // namespace kartolino
