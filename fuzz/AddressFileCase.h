// An address file of random bytes and a random length, remembered in the name memory so that
// Enter at the file choice takes it, for the targets that run a screen on it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>

#include "fuzz/Fuzz.h"
#include "platform/AddressRecord.h"
#include "platform/Screen.h"
#include "support/ContextRig.h"

namespace kartolino::fuzz {

struct AddressFileCase {
    test::ContextRig rig;
    std::string bytes;  // the file as it was made

    explicit AddressFileCase(Input& input) {
        // Up to 99 records, made of at most five different ones in turn (blank-filled where
        // the input ends), so that the pages of a list fill; then the start of one more.
        const unsigned records = input.below(100);
        const unsigned tail = input.below(addressRecordLength);
        const std::size_t distinct = std::min(records, 5u) * std::size_t{addressRecordLength};
        std::string different = input.bytes(distinct);
        different.resize(distinct, ' ');
        for (unsigned n = 0; n < records; ++n)
            bytes.append(different, n % 5 * addressRecordLength, addressRecordLength);
        bytes += input.bytes(tail);
        rig.writeFile("DAT.INX", "F       ");
        rig.writeFile("F.ETT", bytes);
        rig.terminal.type("\r");  // the remembered name
    }

    // The name memory is as it was; the file has its length, and its bytes unless the screen
    // may change records; a file without a whole record has gone when it was empty and is
    // otherwise as it was. The cursor is on the screen.
    void checkAfterwards(bool recordsMayChange) {
        FUZZ_CHECK(rig.readFile("DAT.INX") == "F       ");
        if (bytes.empty()) {
            FUZZ_CHECK(!rig.exists("F.ETT"));
        } else {
            const std::string after = rig.readFile("F.ETT");
            FUZZ_CHECK(after.size() == bytes.size());
            const std::size_t whole = bytes.size() / addressRecordLength * addressRecordLength;
            FUZZ_CHECK(after.substr(whole) == bytes.substr(whole));
            if (!recordsMayChange) FUZZ_CHECK(after == bytes);
        }
        checkCursor(rig.screen());
    }
};

}  // namespace kartolino::fuzz
