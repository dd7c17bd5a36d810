// The name memory "DAT.INX": one 8-byte record holding the name of the address file in use, as
// the user typed it, blank-filled. It counts as present only when its length / 8 is exactly 1.
#pragma once

#include <string>
#include <string_view>

#include "platform/Context.h"
#include "platform/RecordFile.h"

namespace kartolino {

inline constexpr std::string_view fileNameMemoryName = "DAT.INX";
inline constexpr int fileNameMemoryLength = 8;

// What the file choice leaves: the address file's name ("" when the user cancelled) and the
// name memory, still open; the caller closes it with its other files.
struct AddressFileChoice {
    std::string fileName;
    RecordFile memory;
};

// Asks for the address file on row 16, or offers the remembered one.
AddressFileChoice chooseAddressFile(Context& context);

}  // namespace kartolino
