#include "records/FileNameMemory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "AddressFileRig.h"
#include "platform/Cp437.h"
#include "support/Texts.h"

namespace kartolino {
namespace {

using test::blanks;

using test::AddressFileRig;

AddressFileChoice choose(AddressFileRig& rig, std::string_view keys) {
    rig.terminal.type(keys);
    return chooseAddressFile(rig.context);
}

TEST(ChooseAddressFile, MemoryCases) {
    struct Case {
        const char* what;
        std::optional<std::string> memoryBefore;  // DAT.INX as it lies on disk, none: missing
        std::string keys;
        bool offersName;  // "Datei........." with the remembered name, else "Dateinamen"
        std::string fileName;
        std::string memoryAfter;
    };
    const std::vector<Case> cases = {
        {"first use", std::nullopt, "kunden\r", false, "KUNDEN.ETT", "kunden  "},
        {"offered name accepted", "kunden  ", "\r", true, "KUNDEN.ETT", "kunden  "},
        {"new name replaces it", "kunden  ", "lager\r", true, "LAGER.ETT", "lager   "},
        {"two records count as absent", "kunden  altname ", "neu\r", false, "NEU.ETT",
         "neu     altname "},
        {"a short file counts as absent", "abcde", "neu\r", false, "NEU.ETT", "neu     "},
        {"a long name is cut in the memory only", std::nullopt, "kundenliste1\r", false,
         "KUNDENLISTE1.ETT", "kundenli"},
        {"a to z upper-cased, umlauts stay", std::nullopt, "müßig\r", false, "M\x81\xE1IG.ETT",
         "m\x81\xE1ig   "},
        {"cancel leaves an empty memory", std::nullopt, "\r", false, "", ""},
        {"a quoted answer keeps its comma", std::nullopt, "\"a,b\"\r", false, "A,B.ETT",
         "a,b     "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AddressFileRig rig;
        if (c.memoryBefore) rig.writeFile("DAT.INX", *c.memoryBefore);
        AddressFileChoice choice = choose(rig, c.keys);
        EXPECT_EQ(choice.fileName, c.fileName);
        EXPECT_TRUE(choice.memory.isOpen());
        EXPECT_EQ(rig.text(16, 14, 23), c.offersName ? "        Da" : "Dateinamen");
        choice.memory.close();
        EXPECT_EQ(rig.readFile("DAT.INX"), c.memoryAfter);
        EXPECT_EQ(rig.terminal.pendingKeys(), 0u);
    }
}

TEST(ChooseAddressFile, AcceptingTheOfferedNameDoesNotWriteTheMemory) {
    AddressFileRig rig;
    rig.writeFile("DAT.INX", "Kunden  ");
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    std::filesystem::last_write_time(rig.pathOf("DAT.INX"), old);
    AddressFileChoice choice = choose(rig, "\r");
    choice.memory.close();
    EXPECT_EQ(choice.fileName, "KUNDEN.ETT");
    EXPECT_EQ(std::filesystem::last_write_time(rig.pathOf("DAT.INX")), old);
}

TEST(ChooseAddressFile, AfterTwoRecordsTheNextCallAsksAgain) {
    AddressFileRig rig;
    rig.writeFile("DAT.INX", "kunden  altname ");
    choose(rig, "neu\r").memory.close();
    AddressFileChoice second = choose(rig, "\r");
    EXPECT_EQ(second.fileName, "");
    EXPECT_EQ(rig.text(16, 14, 37), "Dateinamen eingeben.....");
}

TEST(ChooseAddressFile, AsksOnRow16InWhiteThenReadsInBlack) {
    AddressFileRig rig;
    rig.terminal.type("ab");
    EXPECT_FALSE(rig.run([&] { chooseAddressFile(rig.context); }));
    EXPECT_EQ(rig.row(16), blanks(13) + "Dateinamen eingeben....." + blanks(1) + "ab" + blanks(40));
    EXPECT_EQ(rig.colours(16, 14), "15/7");
    EXPECT_EQ(rig.colours(16, 37), "15/7");
    EXPECT_EQ(rig.colours(16, 39), "0/7");
    EXPECT_EQ(rig.colours(16, 40), "0/7");
    EXPECT_EQ(rig.cursorRow(), 16);
    EXPECT_EQ(rig.cursorColumn(), 41);
    for (int r = 1; r <= 25; ++r)
        if (r != 16) {
            EXPECT_EQ(rig.row(r), blanks(80)) << "row " << r;
        }
}

TEST(ChooseAddressFile, OffersTheRememberedNameUpperCased) {
    AddressFileRig rig;
    rig.writeFile("DAT.INX", cp437::fromUtf8("kündé   "));
    rig.terminal.type("x");
    EXPECT_FALSE(rig.run([&] { chooseAddressFile(rig.context); }));
    // Umlauts stay as they are; the name ends in "x" where the answer is typed over it at
    // column 39.
    EXPECT_EQ(rig.text(16, 14, 52), "        Datei.........   xüNDé.ETT  " + blanks(3));
    EXPECT_EQ(rig.colours(16, 14), "15/7");
    EXPECT_EQ(rig.colours(16, 38), "15/7");
    for (int c = 39; c <= 49; ++c) EXPECT_EQ(rig.colours(16, c), "0/7") << "column " << c;
    EXPECT_EQ(rig.colours(16, 50), "7/0");
}

TEST(ChooseAddressFile, LeavesBlackOnGrey) {
    AddressFileRig rig;
    rig.console.setColours(7, 0);
    choose(rig, "kunden\r").memory.close();
    EXPECT_EQ(rig.console.attribute(), makeAttr(0, 7));
}

}  // namespace
}  // namespace kartolino
