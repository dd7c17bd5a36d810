#include "records/NameScan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "AddressFileRig.h"
#include "records/AddressFile.h"

namespace kartolino {
namespace {

using test::addressRecord;

// The scan alone, without the dialog: every record whose first or last name equals the text, in
// record order, each with the name that matched.
TEST(NameScan, GivesEveryHitInOrderWithTheNameThatMatched) {
    test::AddressFileRig rig;
    rig.writeFile("KUNDEN.ETT",
                  addressRecord({"Anna", "Meier"}) + addressRecord({"Meier", "Otto"}) +
                      addressRecord({"Meier", "Meier"}) + addressRecord({"Meierhof", "Jo"}) +
                      addressRecord({"Jo", "meier"}) + addressRecord({"Kai", "Meier"}));
    struct Case {
        std::string text;
        std::vector<std::pair<std::int64_t, NameHit>> hits;
    };
    const std::vector<Case> cases = {
        {"Meier",
         {{1, NameHit::lastName},
          {2, NameHit::firstName},
          {3, NameHit::firstName},  // both names alike: one hit, by the first name
          {6, NameHit::lastName}}},
        {"Jo", {{4, NameHit::lastName}, {5, NameHit::firstName}}},
        {"Niemand", {}},
    };
    AddressFile file = AddressFile::open(rig.files, "KUNDEN.ETT");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        NameScan scan(file, c.text);
        std::vector<std::pair<std::int64_t, NameHit>> hits;
        NameHit hit = NameHit::none;
        for (std::int64_t n = scan.next(0, hit); n != 0; n = scan.next(n, hit))
            hits.emplace_back(n, hit);
        EXPECT_EQ(hits, c.hits);
    }
}

}  // namespace
}  // namespace kartolino
