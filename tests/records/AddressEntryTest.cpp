#include "records/AddressEntry.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "AddressFileRig.h"
#include "platform/Cp437.h"
#include "platform/Failure.h"
#include "records/OpenAddressFile.h"
#include "support/ChildProcess.h"
#include "support/Texts.h"

namespace kartolino {
namespace {

using test::blanks;
using test::inChildProcess;
using test::repeat;

using test::AddressFileRig;
using test::addressRecord;

// The keys for one address: the eleven values, each ended with Enter (missing ones empty).
std::string keysFor(std::initializer_list<std::string_view> values) {
    std::string keys;
    auto value = values.begin();
    for (int f = 0; f < 11; ++f) keys += std::string(value != values.end() ? *value++ : "") + "\r";
    return keys;
}

const std::string annaKeys = keysFor({"Anna", "Meier", "Weg 1", "5300", "Bonn"});
const std::string annaRecord = addressRecord({"Anna", "Meier", "Weg 1", "5300", "Bonn"});

// Runs the entry on KUNDEN.ETT (chosen with no memory present) with `keys` after the name.
bool enter(AddressFileRig& rig, const std::string& keys) {
    rig.terminal.type("kunden\r" + keys);
    return rig.run([&] { enterAddresses(rig.context); });
}

int noticesTooLong(const AddressFileRig& rig) {
    int n = 0;
    for (const auto& pause : rig.terminal.pauses)
        if (pause.length == std::chrono::seconds(2) && pause.text(15, 31, 45) == "Eingabe zu lang")
            ++n;
    return n;
}

TEST(AddressEntry, NewFileIsAnnouncedThenNumberOneIsAskedFor) {
    AddressFileRig rig;
    EXPECT_FALSE(enter(rig, ""));
    EXPECT_EQ(rig.text(2, 5, 5), "╔");
    EXPECT_EQ(rig.text(4, 73, 73), "╝");
    EXPECT_EQ(rig.text(3, 6, 72),
              "------------------Eingabe der Personen - Daten---------------------");
    ASSERT_EQ(rig.terminal.pauses.size(), 1u);
    EXPECT_EQ(rig.terminal.pauses[0].length, std::chrono::seconds(2));
    EXPECT_EQ(rig.terminal.pauses[0].text(16, 14, 47), "Datei wird eröffnet...KUNDEN.ETT  ");
    EXPECT_TRUE(rig.exists("KUNDEN.ETT"));

    // The form in 7 on 0, the number behind its label, and the bar of row 22.
    EXPECT_EQ(rig.text(8, 4, 15), "Vorname    :");
    EXPECT_EQ(rig.colours(8, 4), "7/0");
    EXPECT_EQ(rig.text(20, 50, 67), "Adress - Nr.:   1 ");
    EXPECT_EQ(rig.colours(20, 64), "7/0");
    EXPECT_EQ(rig.colours(20, 65), "0/7");
    EXPECT_EQ(rig.colours(20, 67), "0/7");
    EXPECT_EQ(rig.row(22), blanks(19) + "Eingabe beenden mit  < CR >" + blanks(34));
    for (int c = 1; c <= 79; ++c) EXPECT_EQ(rig.colours(22, c), "0/7") << "column " << c;
    EXPECT_EQ(rig.colours(22, 80), "7/0");

    // The first name is read at (8, 17) with the underline cursor, on a grey area of 15.
    const CursorState& cursor = rig.console.screen().cursor();
    EXPECT_EQ(cursor.row, 8);
    EXPECT_EQ(cursor.column, 17);
    EXPECT_TRUE(cursor.visible);
    EXPECT_EQ(cursor.startLine, 7);
    EXPECT_EQ(cursor.endLine, 8);
    EXPECT_EQ(rig.colours(8, 17), "0/7");
    EXPECT_EQ(rig.colours(8, 31), "0/7");
    EXPECT_EQ(rig.colours(8, 32), "7/0");
}

TEST(AddressEntry, ExistingFileIsAnnouncedAndWaitsForAKey) {
    AddressFileRig rig;
    const std::string three = annaRecord + annaRecord + annaRecord;
    rig.writeFile("KUNDEN.ETT", three);
    EXPECT_FALSE(enter(rig, ""));
    EXPECT_EQ(rig.text(16, 14, 52), "Datei bereits vorhanden...KUNDEN.ETT" + blanks(3));
    EXPECT_EQ(rig.row(22), blanks(22) + "Weiter mit einer Taste....           " + blanks(21));
    EXPECT_EQ(rig.colours(22, 4), "7/0");
    EXPECT_EQ(rig.colours(22, 5), "0/7");
    EXPECT_EQ(rig.colours(22, 76), "0/7");
    EXPECT_EQ(rig.colours(22, 77), "7/0");
    EXPECT_TRUE(rig.terminal.pauses.empty());
    EXPECT_EQ(rig.text(8, 4, 15), "            ");  // the form comes after the key
}

TEST(AddressEntry, NewAddressGoesBehindTheLastWholeRecord) {
    struct Case {
        const char* what;
        std::string before;
        std::int64_t number;
    };
    const std::string other = addressRecord({"Otto", "Huber"});
    std::string many;
    for (int i = 0; i < 600; ++i) many += other;
    const std::vector<Case> cases = {
        {"three records", other + other + other, 4},
        {"a tail is no record", other + other + std::string(10, 'z'), 3},
        {"more than 500 records", many, 601},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AddressFileRig rig;
        rig.writeFile("KUNDEN.ETT", c.before);
        EXPECT_FALSE(enter(rig, "x"));
        EXPECT_EQ(rig.text(20, 50, 66 + static_cast<int>(std::to_string(c.number).size())),
                  "Adress - Nr.:   " + std::to_string(c.number) + " ");

        AddressFileRig again;
        again.writeFile("KUNDEN.ETT", c.before);
        EXPECT_TRUE(enter(again, "x" + annaKeys + "\r"));
        const std::string kept = c.before.substr(0, (c.number - 1) * 295);
        EXPECT_EQ(again.readFile("KUNDEN.ETT"), kept + annaRecord);
    }
}

// A name with an umlaut: a new file is spelt in UTF-8 on disk, a file copied in with the name in
// capitals (in UTF-8 or in code page bytes) is the same file; the notice and the name memory
// have the name as typed, in code page 437.
TEST(AddressEntry, AFileNameWithAnUmlautIsFoundInAnyCaseAndSpeltInUtf8OnDisk) {
    struct Case {
        const char* what;
        std::string existing;  // on disk, "" for none
        std::string stored;    // the file that gets the address
    };
    const Case cases[] = {
        {"new", "", "MüLLER.ETT"},
        {"copied in capitals", "MÜLLER.ETT", "MÜLLER.ETT"},
        {"from an older build", "M\x9aLLER.ETT", "M\x9aLLER.ETT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AddressFileRig rig;
        if (!c.existing.empty()) rig.writeFile(c.existing, annaRecord);
        rig.terminal.type("müller\r");
        if (!c.existing.empty()) rig.terminal.type("x");
        rig.terminal.type(annaKeys + "\r");
        EXPECT_TRUE(rig.run([&] { enterAddresses(rig.context); }));
        if (c.existing.empty()) {
            ASSERT_FALSE(rig.terminal.pauses.empty());
            EXPECT_EQ(rig.terminal.pauses[0].text(16, 14, 45), "Datei wird eröffnet...MüLLER.ETT");
        }
        EXPECT_EQ(rig.directory.names(), (std::set<std::string>{c.stored, "DAT.INX"}));
        EXPECT_EQ(rig.readFile(c.stored), (c.existing.empty() ? "" : annaRecord) + annaRecord);
        EXPECT_EQ(rig.readFile("DAT.INX"), "m\x81ller  ");
    }
}

TEST(AddressEntry, TypedUmlautsAreStoredAsCodePageBytesAndShownAgain) {
    const std::string keys = keysFor({"Jürgen", "Weiß", "Königsallee 5", "4000", "Düsseldorf",
                                      "0211 1", "8 58", "0211 2", "Größe: ½ m²", "Öl", "Ärger"});
    {
        AddressFileRig rig;
        EXPECT_TRUE(enter(rig, keys + "\r"));
        const std::string bytes = rig.readFile("KUNDEN.ETT");
        ASSERT_EQ(bytes.size(), 295u);
        EXPECT_EQ(bytes.substr(0, 15), "J\x81rgen" + blanks(9));
        EXPECT_EQ(bytes.substr(15, 15), "Wei\xE1" + blanks(11));
        EXPECT_EQ(bytes, addressRecord({"Jürgen", "Weiß", "Königsallee 5", "4000", "Düsseldorf",
                                        "0211 1", "8 58", "0211 2", "Größe: ½ m²", "Öl", "Ärger"}));
    }
    {
        AddressFileRig rig;
        EXPECT_FALSE(enter(rig, "Jürgen\rWeiß\r"));
        EXPECT_EQ(rig.text(8, 17, 31), "Jürgen" + blanks(9));
        EXPECT_EQ(rig.text(8, 59, 73), "Weiß" + blanks(11));
    }
}

// "§" on a German keyboard, "¶" and every other glyph at the bytes 1 to 31 are typed as their
// characters and stored as their bytes; the form shows them as typed.
TEST(AddressEntry, GlyphsAtTheControlBytesAreStoredAsTheirBytesAndShown) {
    std::string glyphs, bytes;
    for (int byte = 0x01; byte < 0x20; ++byte) {
        glyphs += cp437::glyphs[byte];
        bytes += static_cast<char>(byte);
    }
    const std::string keys = keysFor({"Anna", "Meier", "", "", "", "", "", "", "§ 7", "¶", glyphs});
    {
        AddressFileRig rig;
        EXPECT_TRUE(enter(rig, keys + "\r"));
        const std::string record = rig.readFile("KUNDEN.ETT");
        ASSERT_EQ(record.size(), 295u);
        EXPECT_EQ(record.substr(115, 60), "\x15\x20\x37" + blanks(57));
        EXPECT_EQ(record.substr(175, 60), "\x14" + blanks(59));
        EXPECT_EQ(record.substr(235, 60), bytes + blanks(29));
        EXPECT_EQ(record.substr(0, 30), addressRecord({"Anna", "Meier"}).substr(0, 30));
        EXPECT_EQ(rig.terminal.beeps(), 0);
    }
    {
        AddressFileRig rig;
        EXPECT_FALSE(enter(rig, keys.substr(0, keys.size() - 1)));  // before the last Enter
        EXPECT_EQ(rig.text(17, 18, 20), "§ 7");
        EXPECT_EQ(rig.text(18, 18, 19), "¶ ");
        EXPECT_EQ(rig.text(19, 18, 48), glyphs);
        EXPECT_EQ(rig.screen().cellAt(17, 18).ch, 0x15);
        EXPECT_EQ(rig.readFile("KUNDEN.ETT"), "");
    }
}

TEST(AddressEntry, LengthLimits) {
    const std::string first15(15, 'a'), first16(16, 'a');
    const std::string remark50(50, 'r'), remark51(51, 'r');
    struct Case {
        const char* what;
        std::string keys;
        int tooLong;
        std::string stored;
    };
    const std::vector<Case> cases = {
        {"a first name of 15 is accepted", keysFor({first15}), 0, addressRecord({first15})},
        {"a first name of 16 starts over", first16 + "\r" + annaKeys, 1, annaRecord},
        {"a post code of 5 starts over with the first name",
         "Anna\rMeier\rWeg 1\r12345\r" + annaKeys, 1, annaRecord},
        {"a post code of 3 gets one blank", keysFor({"Anna", "", "", "123"}), 0,
         addressRecord({"Anna", "", "", "123"})},
        {"a fax of 13 starts over", "Anna" + repeat("\r", 7) + "1234567890123\r" + annaKeys, 1,
         annaRecord},
        {"a remark of 51 is asked again", "Anna" + repeat("\r", 8) + remark51 + "\rr50\r\r\r", 1,
         addressRecord({"Anna", "", "", "", "", "", "", "", "r50"})},
        {"a remark of 50 is stored",
         keysFor({"Anna", "", "", "", "", "", "", "", "", "", remark50}), 0,
         addressRecord({"Anna", "", "", "", "", "", "", "", "", "", remark50})},
        {"umlauts count as one character", keysFor({"Müller-Lüdensch"}), 0,
         addressRecord({"Müller-Lüdensch"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AddressFileRig rig;
        EXPECT_TRUE(enter(rig, c.keys + "\r"));
        EXPECT_EQ(rig.terminal.beeps(), c.tooLong);
        EXPECT_EQ(noticesTooLong(rig), c.tooLong);
        EXPECT_EQ(rig.readFile("KUNDEN.ETT"), c.stored);
    }
}

TEST(AddressEntry, TooLongFieldClearsTheFormAndKeepsTheNumber) {
    const std::vector<std::string> restarts = {std::string(16, 'a') + "\r",
                                               "Anna\rMeier\rWeg 1\r12345\r"};
    for (const std::string& keys : restarts) {
        SCOPED_TRACE(keys);
        AddressFileRig rig;
        rig.writeFile("KUNDEN.ETT", annaRecord);
        EXPECT_FALSE(enter(rig, "x" + keys));
        EXPECT_EQ(rig.text(8, 17, 31), blanks(15));
        EXPECT_EQ(rig.text(8, 59, 73), blanks(15));
        EXPECT_EQ(rig.text(10, 17, 46), blanks(30));
        EXPECT_EQ(rig.text(12, 17, 20), blanks(4));
        EXPECT_EQ(rig.text(15, 5, 78), blanks(74));  // the notice is gone again
        EXPECT_EQ(rig.text(20, 50, 67), "Adress - Nr.:   2 ");
        EXPECT_EQ(rig.text(22, 20, 46), "Eingabe beenden mit  < CR >");
        EXPECT_EQ(rig.readFile("KUNDEN.ETT"), annaRecord);
    }
}

TEST(AddressEntry, TooLongRemarkIsAskedAgainWithTheOtherFieldsKept) {
    AddressFileRig rig;
    EXPECT_FALSE(
        enter(rig, "Anna\rMeier" + repeat("\r", 7) + "gut\r" + std::string(51, 'r') + "\r"));
    EXPECT_EQ(rig.text(8, 17, 31), "Anna" + blanks(11));
    EXPECT_EQ(rig.text(8, 59, 73), "Meier" + blanks(10));
    EXPECT_EQ(rig.text(17, 18, 67), "gut" + blanks(47));
    EXPECT_EQ(rig.text(18, 18, 67), blanks(50));  // blanked again for the new try
    EXPECT_EQ(rig.cursorRow(), 18);
    EXPECT_EQ(rig.cursorColumn(), 18);
    EXPECT_EQ(rig.readFile("KUNDEN.ETT"), "");
}

TEST(AddressEntry, EmptyFirstNameEndsWithoutStoringThatNumber) {
    {
        AddressFileRig rig;
        EXPECT_TRUE(enter(rig, "\r"));
        EXPECT_TRUE(rig.exists("KUNDEN.ETT"));
        EXPECT_EQ(rig.readFile("KUNDEN.ETT"), "");
        EXPECT_EQ(rig.readFile("DAT.INX"), "kunden  ");
    }
    {
        AddressFileRig rig;
        EXPECT_TRUE(enter(rig, annaKeys + "\r"));
        EXPECT_EQ(rig.readFile("KUNDEN.ETT"), annaRecord);
    }
    {
        // Cancelling the file choice opens no address file.
        AddressFileRig rig;
        rig.terminal.type("\r");
        EXPECT_TRUE(rig.run([&] { enterAddresses(rig.context); }));
        EXPECT_EQ(rig.readFile("DAT.INX"), "");
        EXPECT_FALSE(rig.exists(".ETT"));
    }
}

TEST(AddressEntry, TwoAddressesInARow) {
    const std::string second = keysFor({"Bernd", "Brot", "", "8000", "München"});
    const std::string expected =
        annaRecord + addressRecord({"Bernd", "Brot", "", "8000", "München"});
    AddressFileRig rig;
    EXPECT_FALSE(enter(rig, annaKeys + second));
    EXPECT_EQ(rig.readFile("KUNDEN.ETT"), expected);
    // Between two addresses the captions stay and only the values are cleared.
    EXPECT_EQ(rig.text(20, 50, 67), "Adress - Nr.:   3 ");
    EXPECT_EQ(rig.text(8, 4, 15), "Vorname    :");
    EXPECT_EQ(rig.text(12, 46, 57), "Ort        :");
    EXPECT_EQ(rig.text(8, 59, 73), blanks(15));
    EXPECT_EQ(rig.text(12, 59, 73), blanks(15));
    EXPECT_EQ(rig.colours(12, 59), "7/0");
    EXPECT_EQ(rig.text(17, 18, 67), blanks(50));
    EXPECT_EQ(rig.colours(17, 18), "7/0");
    EXPECT_EQ(rig.text(22, 20, 46), "Eingabe beenden mit  < CR >");
}

TEST(AddressEntry, RefusedFileNameFailsAndLeavesOtherFilesAlone) {
    struct Case {
        std::string name;
        int failure;
        std::string memory;
    };
    const std::vector<Case> cases = {
        {"kundenliste1", failure::badFileName, "kundenli"},
        {"a:b", failure::badFileName, "a:b     "},
        {"a.b", failure::badFileName, "a.b     "},
        {"§7", failure::badFileName,
         "\x15"
         "7      "},                                    // the section sign's byte is a control's
        {"ordner", failure::pathNotFound, "ordner  "},  // a directory of that name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AddressFileRig rig;
        rig.writeFile("KUNDEN.ETT", annaRecord);
        std::filesystem::create_directory(rig.pathOf("ORDNER.ETT"));
        rig.terminal.type(c.name + "\r" + annaKeys);
        try {
            enterAddresses(rig.context);
            ADD_FAILURE() << "no failure";
        } catch (const Failure& f) {
            EXPECT_EQ(f.number(), c.failure);
        }
        EXPECT_EQ(rig.readFile("DAT.INX"), c.memory);
        EXPECT_EQ(rig.readFile("KUNDEN.ETT"), annaRecord);
    }
}

// A second copy of the program opens the file as the entry has it open.
int openInOtherCopy(const std::filesystem::path& directory) {
    return inChildProcess([&] {
        Files files(directory);
        files.open("KUNDEN.ETT", 295);
        return 0;
    });
}

class ProbingTerminal : public HeadlessTerminal {
  public:
    std::function<void()> whenScriptEnds;
    std::optional<KeyEvent> nextKey(std::optional<Millis> deadline, int alsoWakeOn) override {
        if (pendingKeys() == 0 && whenScriptEnds) std::exchange(whenScriptEnds, nullptr)();
        return HeadlessTerminal::nextKey(deadline, alsoWakeOn);
    }
};

TEST(AddressEntry, FileIsLockedAgainstAnotherCopyWhileTyping) {
    AddressFileRig rig;
    ProbingTerminal terminal;
    Console console{terminal};
    Context context{console, rig.files, rig.printer, rig.shell};
    int whileTyping = -1;
    terminal.whenScriptEnds = [&] { whileTyping = openInOtherCopy(rig.directory.path); };
    terminal.type("kunden\r" + annaKeys + "Bernd\r");
    EXPECT_THROW(enterAddresses(context), ScriptEnded);
    EXPECT_EQ(whileTyping, failure::writeProtected);
    EXPECT_EQ(openInOtherCopy(rig.directory.path), 0);  // closed again on the way out

    terminal.type("\rx\r");  // the offered name, the key after "Datei bereits vorhanden..."
    enterAddresses(context);
    EXPECT_EQ(openInOtherCopy(rig.directory.path), 0);
    EXPECT_EQ(rig.readFile("KUNDEN.ETT"), annaRecord);
}

// A second copy of the program in the same folder chooses a file with `keys` while the entry
// runs: it gets the file it names unless the entry has that file open (70).
int chosenInOtherCopy(const std::filesystem::path& directory, const std::string& keys) {
    return inChildProcess([&] {
        HeadlessTerminal terminal;
        Console console{terminal};
        Files files(directory);
        Printer printer{test::recordingPort(std::make_shared<test::PrinterRecord>())};
        test::RecordingShell shell;
        Context context{console, files, printer, shell};
        terminal.type(keys);
        return chooseAndOpenAddressFile(context).file.isOpen() ? 0 : 254;
    });
}

TEST(AddressEntry, AnotherCopyWorksOnAnotherFileMeanwhile) {
    AddressFileRig rig;
    ProbingTerminal terminal;
    Console console{terminal};
    Context context{console, rig.files, rig.printer, rig.shell};
    int otherFile = -1, sameFile = -1;
    terminal.whenScriptEnds = [&] {
        otherFile = chosenInOtherCopy(rig.directory.path, "andere\r");
        sameFile = chosenInOtherCopy(rig.directory.path, "kunden\r");
    };
    terminal.type("kunden\r" + annaKeys);
    EXPECT_THROW(enterAddresses(context), ScriptEnded);
    EXPECT_EQ(otherFile, 0);
    EXPECT_EQ(sameFile, failure::writeProtected);
    EXPECT_EQ(rig.readFile("KUNDEN.ETT"), annaRecord);
    EXPECT_EQ(rig.readFile("DAT.INX"), "kunden  ");  // what the other copy typed last
}

// A file size limit stands in for the full disk: the next record does not fit, or only a part
// of it does. The record is not written at all, and the failure goes on as a full disk's: the
// program does not end on the limit's signal.
TEST(AddressEntry, FullDiskFailsWithoutDamagingStoredRecords) {
    const std::string two = annaRecord + addressRecord({"Otto"});
    for (rlim_t room : {rlim_t{0}, rlim_t{139}}) {
        SCOPED_TRACE(room);
        AddressFileRig rig;
        rig.writeFile("KUNDEN.ETT", two);
        rig.terminal.type("kunden\rx" + annaKeys);
        const int status = inChildProcess([&] {
            rlimit limit{two.size() + room, two.size() + room};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            enterAddresses(rig.context);
            return 0;
        });
        EXPECT_EQ(status, failure::diskFull);
        EXPECT_EQ(rig.readFile("KUNDEN.ETT"), two);
    }
}

}  // namespace
}  // namespace kartolino
