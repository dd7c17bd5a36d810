// Address records made in the test from the record layout, without the tools' own code.
#pragma once

#include <array>
#include <string>

#include "platform/AddressRecord.h"
#include "platform/Cp437.h"

namespace kartolino::test {

// The record of eleven UTF-8 values: code page 437, each field blank-filled to its width.
inline std::string recordOf(const std::array<const char*, addressRecordLayout.size()>& utf8) {
    std::string record;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        std::string bytes = cp437::fromUtf8(utf8[i]);
        record += bytes + std::string(addressRecordLayout[i].width - bytes.size(), ' ');
    }
    return record;
}

}  // namespace kartolino::test
