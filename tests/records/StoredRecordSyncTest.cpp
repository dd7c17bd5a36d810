// An address is on the disk the moment it is stored: every stored record is written with one
// write and brought to the disk with one sync of the address file, before the screen takes the
// next key. The calls are counted through the fault seam.
#include <gtest/gtest.h>

#include <string>

#include "AddressFileRig.h"
#include "platform/FaultSeam.h"
#include "records/AddressBrowser.h"
#include "records/AddressEntry.h"
#include "support/StagedTerminal.h"

namespace kartolino {
namespace {

using faults::FaultPlan;
using faults::Operation;
using test::addressRecord;
using test::StagedTerminal;

using SyncRig = test::BasicContextRig<StagedTerminal>;

constexpr const char* addressFile = "KUNDEN.ETT";

// The eleven fields of an address, each ended with Enter.
const std::string bertaKeys = "Berta\rBraun\rWeg 1\r5300\rBonn\r\r\r\r\r\r\r";
const std::string bertaRecord = addressRecord({"Berta", "Braun", "Weg 1", "5300", "Bonn"});
const std::string ottoKeys = "Otto\r\r\r\r\r\r\r\r\r\r\r";
const std::string ottoRecord = addressRecord({"Otto"});

struct Calls {
    int writes, syncs;
    bool operator==(const Calls&) const = default;
};

Calls callsOnTheAddressFile(const FaultPlan& plan) {
    return {plan.calls(Operation::write, addressFile), plan.calls(Operation::sync, addressFile)};
}

void PrintTo(const Calls& c, std::ostream* out) {
    *out << c.writes << " writes, " << c.syncs << " syncs";
}

TEST(StoredRecords, AnEnteredAddressIsSyncedBeforeTheNextOneIsTyped) {
    SyncRig rig;
    FaultPlan plan;
    Calls afterFirst{}, afterSecond{};
    std::string fileAfterFirst;
    rig.terminal.type("kunden\r" + bertaKeys);
    rig.terminal
        .then([&] {
            afterFirst = callsOnTheAddressFile(plan);
            fileAfterFirst = rig.readFile(addressFile);
            rig.terminal.type(ottoKeys);
        })
        .then([&] {
            afterSecond = callsOnTheAddressFile(plan);
            rig.terminal.type("\r");  // an empty first name ends the entry
        });
    EXPECT_TRUE(rig.run([&] { enterAddresses(rig.context); }));
    EXPECT_EQ(afterFirst, (Calls{1, 1}));
    EXPECT_EQ(fileAfterFirst, bertaRecord);
    EXPECT_EQ(afterSecond, (Calls{2, 2}));
    EXPECT_EQ(callsOnTheAddressFile(plan), (Calls{2, 2}));
    EXPECT_EQ(rig.readFile(addressFile), bertaRecord + ottoRecord);
}

// A change is stored however it ends, also when Enter on the first field leaves the record as
// it was: one write and one sync each time.
TEST(StoredRecords, AChangedAddressIsSyncedBeforeTheBrowserGoesOn) {
    SyncRig rig;
    rig.writeFile(addressFile, ottoRecord + bertaRecord);
    FaultPlan plan;
    Calls afterChange{};
    rig.terminal.type(
        "kunden\ra"
        "Anna\r\r");
    rig.terminal
        .then([&] {
            afterChange = callsOnTheAddressFile(plan);
            rig.terminal.type("a\r");
        })
        .then([&] {
            EXPECT_EQ(callsOnTheAddressFile(plan), (Calls{2, 2}));
            rig.terminal.type("\x1b");
        });
    EXPECT_TRUE(rig.run([&] { browseAddresses(rig.context); }));
    EXPECT_EQ(afterChange, (Calls{1, 1}));
    EXPECT_EQ(callsOnTheAddressFile(plan), (Calls{2, 2}));
    EXPECT_EQ(rig.readFile(addressFile), addressRecord({"Anna"}) + bertaRecord);
}

}  // namespace
}  // namespace kartolino
