#include "output/AddressList.h"

namespace kartolino {

void showAddressList(Context&) {}

}  // namespace kartolino
