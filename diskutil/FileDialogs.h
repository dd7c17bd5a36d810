#pragma once

#include "platform/Context.h"

namespace kartolino {

// The dialogs over the utilities menu that delete an address file or give it a new name, each
// after a confirmation.
void deleteAddressFile(Context& context);
void renameAddressFile(Context& context);

}  // namespace kartolino
