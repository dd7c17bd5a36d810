#pragma once

#include <string_view>

#include "platform/Context.h"
#include "records/AddressFile.h"

namespace kartolino {

// "L I S T E   D R U C K E N": asks for single sheets or continuous paper, then prints every
// record of the open address file, 45 to a page, under a head with `listTitle` and today's
// date. The file and the printer are closed on every way out, so that a spool file or a print
// command gets the whole job (or, after a failure, what was sent of it) as one.
void printAddressList(Context& context, AddressFile& file, std::string_view listTitle);

}  // namespace kartolino
