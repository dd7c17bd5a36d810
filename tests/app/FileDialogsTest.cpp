#include "diskutil/FileDialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/MainScreen.h"
#include "app/Menus.h"
#include "app/StartUp.h"
#include "support/ContextRig.h"
#include "support/MainScreenCapture.h"
#include "support/ScreenCompare.h"
#include "support/Texts.h"

namespace kartolino::test {
namespace {

using std::chrono::milliseconds;

// The dialog as the screen shows it: row 6 from column 39 to 75 (the top edge with its title),
// rows 7 to 11 from column 39 to 77 (with the shadow), row 12 from column 40 to 77 (shadow).
using DialogRows = std::vector<std::string>;

DialogRows shownDialog(const ContextRig& rig) {
    DialogRows rows{rig.text(6, 39, 75)};
    for (int r = 7; r <= 11; ++r) rows.push_back(rig.text(r, 39, 77));
    rows.push_back(rig.text(12, 40, 77));
    return rows;
}

// The top edge with a title from `column` on ("" for none).
std::string topEdge(int column, const std::string& title) {
    if (title.empty()) return "╔" + repeat("═", 35) + "╗";
    return "╔" + repeat("═", column - 40) + title + repeat("═", 75 - column - cellCount(title)) +
           "╗";
}

// A text from `column` on inside the frame.
struct Line {
    int column = 40;
    std::string text;
};

DialogRows dialog(const std::string& top, const std::vector<Line>& lines) {
    DialogRows rows{top};
    for (const Line& l : lines) {
        rows.push_back("║" + blanks(l.column - 40) + l.text +
                       blanks(75 - l.column - cellCount(l.text)) + "║░░");
    }
    rows.push_back("╚" + repeat("═", 35) + "╝░░");
    rows.push_back(repeat("░", 38));
    return rows;
}

const DialogRows painted(7, repeat("▓", 39));

DialogRows paintedDialog(const ContextRig& rig) {
    DialogRows rows;
    for (int r = 6; r <= 12; ++r) rows.push_back(rig.text(r, 39, 77));
    return rows;
}

// The cells from `column` on that an expected text would take, from a rig or a pause.
template <typename Source>
std::string textFrom(const Source& source, int row, int column, const std::string& expected) {
    return source.text(row, column, column + cellCount(expected) - 1);
}

void expectLightGrey(const ContextRig& rig) {
    EXPECT_EQ(rig.coloursOf(6, 39, 75), "7/0");
    for (int r = 7; r <= 11; ++r) EXPECT_EQ(rig.coloursOf(r, 39, 77), "7/0") << "row " << r;
    EXPECT_EQ(rig.coloursOf(12, 40, 77), "7/0");
}

// Where the dialogs start: the main screen with the utilities menu open, the cursor hidden at
// row 1, column 1, colours 7 on 0.
void openMenu(ContextRig& rig) {
    drawMainScreen(rig.console);
    drawUtilitiesMenu(rig.console);
    rig.console.setColours(7, 0);
    rig.console.locate(1, 1);
    rig.console.showCursor(false);
}

using MoreKeys = std::function<void(HeadlessTerminal&)>;

bool runDelete(ContextRig& rig, std::string_view keys, const MoreKeys& more = nullptr) {
    openMenu(rig);
    rig.terminal.type(keys);
    if (more) more(rig.terminal);
    return rig.run([&] { deleteAddressFile(rig.context); });
}

bool runRename(ContextRig& rig, std::string_view keys, const MoreKeys& more = nullptr) {
    openMenu(rig);
    rig.terminal.type(keys);
    if (more) more(rig.terminal);
    return rig.run([&] { renameAddressFile(rig.context); });
}

const std::string rememberedName = "KUNDEN  ";
const std::string kunden(295, 'k'), privat(590, 'p');

// KUNDEN.ETT, PRIVAT.ETT and the name memory naming KUNDEN.
void writeAddressFiles(ContextRig& rig) {
    rig.writeFile("KUNDEN.ETT", kunden);
    rig.writeFile("PRIVAT.ETT", privat);
    rig.writeFile("DAT.INX", rememberedName);
}

const Line empty{};
const Line confirmation{43, "Sind Sie sicher?  < J/N >"};

// --- Deleting ------------------------------------------------------------------------------

TEST(DeleteAddressFile, AsksForTheNameOverTheMenu) {
    ContextRig rig;
    EXPECT_FALSE(runDelete(rig, "kun"));
    EXPECT_EQ(shownDialog(rig),
              dialog(topEdge(54, " LÖSCHEN "), {{41, "Welche Datei soll gelöscht"},
                                                {41, "         werden?"},
                                                empty,
                                                {41, " Dateiname : kun_____.ETT"}}));
    expectLightGrey(rig);
    // The chosen entry of the menu is marked as a whole.
    EXPECT_EQ(rig.text(7, 26, 34), "  Löschen");
    EXPECT_EQ(rig.coloursOf(7, 26, 34), "15/0");
    EXPECT_EQ(rig.cursorRow(), 10);
    EXPECT_EQ(rig.cursorColumn(), 57);
}

TEST(DeleteAddressFile, DeletesKundenAfterTheQuestionAndSaysSoForThreeSeconds) {
    ContextRig asked;
    writeAddressFiles(asked);
    EXPECT_FALSE(runDelete(asked, "kunden\r"));
    EXPECT_EQ(shownDialog(asked),
              dialog(topEdge(54, " Löschen "),
                     {empty, {42, "Datei «KUNDEN.ETT» löschen ?"}, empty, confirmation}));
    expectLightGrey(asked);

    ContextRig rig;
    writeAddressFiles(rig);
    EXPECT_TRUE(runDelete(rig, "kunden\rjx"));
    ASSERT_EQ(rig.terminal.pauses.size(), 1u);
    const Pause& message = rig.terminal.pauses[0];
    EXPECT_EQ(message.length, milliseconds(3000));
    EXPECT_EQ(message.text(8, 42, 71), "Datei KUNDEN.ETT ist gelöscht.");
    EXPECT_EQ(message.text(10, 43, 67), blanks(25)) << "the question is gone";
    EXPECT_EQ(rig.terminal.beeps(), 1);
    EXPECT_EQ(rig.terminal.pendingKeys(), 1u) << "a key typed meanwhile stays queued";
    EXPECT_EQ(paintedDialog(rig), painted);
    EXPECT_EQ(rig.coloursOf(9, 39, 77), "7/0");

    EXPECT_FALSE(rig.exists("KUNDEN.ETT"));
    EXPECT_EQ(rig.readFile("PRIVAT.ETT"), privat);
    EXPECT_EQ(rig.readFile("DAT.INX"), rememberedName) << "the name memory is not touched";
}

// An empty name closes at once; every answer but J or j closes without deleting.
TEST(DeleteAddressFile, AnEmptyNameOrAnyOtherAnswerChangesNothing) {
    struct Case {
        const char* keys;
        MoreKeys more;
    };
    const Case cases[] = {
        {"\r", nullptr},
        {"   \r", nullptr},
        {"kunden\rn", nullptr},
        {"kunden\rN", nullptr},
        {"kunden\r\r", nullptr},
        {"kunden\r\x1b", nullptr},
        {"kunden\r", [](HeadlessTerminal& t) { t.press(scan::up); }},
    };
    for (const Case& c : cases) {
        ContextRig rig;
        writeAddressFiles(rig);
        EXPECT_TRUE(runDelete(rig, c.keys, c.more)) << c.keys;
        EXPECT_EQ(paintedDialog(rig), painted) << c.keys;
        EXPECT_EQ(rig.readFile("KUNDEN.ETT"), kunden) << c.keys;
        EXPECT_TRUE(rig.terminal.pauses.empty()) << c.keys;
        EXPECT_EQ(rig.terminal.beeps(), 0) << c.keys;
    }
}

// A name with "*" or "?" deletes every address file that matches, and nothing else: no file
// with another extension or none, no directory, nothing inside one, not the name memory.
TEST(DeleteAddressFile, WildcardsDeleteMatchingAddressFilesOnly) {
    struct Case {
        const char* typed;
        std::string shown;
        std::vector<std::string> deleted;
    };
    const Case cases[] = {
        {"*", "*.ETT", {"KUNDEN.ETT", "KUNDE2.ETT", "PRIVAT.ETT"}},
        {"k*", "K*.ETT", {"KUNDEN.ETT", "KUNDE2.ETT"}},
        {" kunde? ", "KUNDE?.ETT", {"KUNDEN.ETT", "KUNDE2.ETT"}},
        {"??????", "??????.ETT", {"KUNDEN.ETT", "KUNDE2.ETT", "PRIVAT.ETT"}},
        {"p?i*", "P?I*.ETT", {"PRIVAT.ETT"}},
    };
    const std::vector<std::string> addressFiles = {"KUNDEN.ETT", "KUNDE2.ETT", "PRIVAT.ETT"};
    const std::vector<std::string> others = {"KUNDEN.TXT", "KUNDEN", "DAT.INX", "A.B.ETT",
                                             "KARTEI.ETT/INNEN.ETT"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ContextRig rig;
        std::filesystem::create_directory(rig.pathOf("KARTEI.ETT"));
        for (const std::string& name : addressFiles) rig.writeFile(name, kunden);
        for (const std::string& name : others) rig.writeFile(name, name);

        ContextRig asked;
        EXPECT_FALSE(runDelete(asked, std::string(c.typed) + "\r"));
        const std::string question = "Datei «" + c.shown + "» löschen ?";
        EXPECT_EQ(textFrom(asked, 8, 42, question), question);

        EXPECT_TRUE(runDelete(rig, std::string(c.typed) + "\rj"));
        ASSERT_EQ(rig.terminal.pauses.size(), 1u);
        const std::string message = "Datei " + c.shown + " ist gelöscht.";
        EXPECT_EQ(textFrom(rig.terminal.pauses[0], 8, 42, message), message);
        for (const std::string& name : addressFiles) {
            bool gone = std::find(c.deleted.begin(), c.deleted.end(), name) != c.deleted.end();
            EXPECT_EQ(rig.exists(name), !gone) << name;
        }
        for (const std::string& name : others) EXPECT_EQ(rig.readFile(name), name) << name;
        EXPECT_TRUE(std::filesystem::is_directory(rig.pathOf("KARTEI.ETT")));
    }
}

TEST(DeleteAddressFile, BlanksAroundTheNameAreIgnoredAndAnyLengthIsAsked) {
    ContextRig rig;
    rig.writeFile("ABC.ETT", kunden);
    EXPECT_TRUE(runDelete(rig, "  abc  \rj"));
    EXPECT_FALSE(rig.exists("ABC.ETT"));
    EXPECT_EQ(rig.terminal.pauses.at(0).text(8, 42, 68), "Datei ABC.ETT ist gelöscht.");

    ContextRig longName;
    EXPECT_FALSE(runDelete(longName, "abcdefghijkl\r"));
    const std::string question = "Datei «ABCDEFGHIJKL.ETT» löschen ?";
    EXPECT_EQ(textFrom(longName, 8, 42, question), question);
    EXPECT_EQ(longName.terminal.beeps(), 0);
}

// --- Renaming ------------------------------------------------------------------------------

TEST(RenameAddressFile, AsksForTheOldAndTheNewName) {
    ContextRig rig;
    EXPECT_FALSE(runRename(rig, ""));
    const DialogRows asking = dialog(
        topEdge(52, " UMBENENNEN "),
        {{41, " Alter Name: ________.ETT"}, {41, " Neuer Name: ________.ETT"}, empty, empty});
    EXPECT_EQ(shownDialog(rig), asking);
    expectLightGrey(rig);
    EXPECT_EQ(rig.text(6, 26, 37), "  Umbenennen");
    EXPECT_EQ(rig.coloursOf(6, 26, 37), "15/0");
    EXPECT_EQ(rig.cursorRow(), 7);
    EXPECT_EQ(rig.cursorColumn(), 54);

    ContextRig second;
    EXPECT_FALSE(runRename(second, "kunden\r"));
    EXPECT_EQ(second.cursorRow(), 8);
    EXPECT_EQ(second.cursorColumn(), 54);
    EXPECT_EQ(second.text(7, 54, 65), "kunden__.ETT");
}

TEST(RenameAddressFile, RenamesAfterTheQuestionAndWaitsForAKey) {
    ContextRig asked;
    writeAddressFiles(asked);
    EXPECT_FALSE(runRename(asked, "kunden\rneu\r"));
    EXPECT_EQ(shownDialog(asked),
              dialog(topEdge(52, " UMBENENNEN "), {{41, "Datei « KUNDEN.ETT » umbenennen "},
                                                   {44, "in « NEU.ETT »"},
                                                   empty,
                                                   confirmation}));
    expectLightGrey(asked);

    ContextRig done;
    writeAddressFiles(done);
    EXPECT_FALSE(runRename(done, "kunden\rneu\rJ"));
    EXPECT_EQ(shownDialog(done), dialog(topEdge(0, ""), {{45, "Datei « KUNDEN.ETT » ist "},
                                                         {48, "in « NEU.ETT » "},
                                                         {46, "      umbenannt  "},
                                                         {45, "Weiter mit einer Taste"}}));
    EXPECT_FALSE(done.exists("KUNDEN.ETT"));
    EXPECT_EQ(done.readFile("NEU.ETT"), kunden);
    EXPECT_EQ(done.readFile("DAT.INX"), rememberedName) << "the name memory is not touched";

    ContextRig closed;
    writeAddressFiles(closed);
    // Any key closes, an extended one too.
    EXPECT_TRUE(
        runRename(closed, "kunden\rneu\rj", [](HeadlessTerminal& t) { t.press(scan::f1); }));
    EXPECT_EQ(paintedDialog(closed), painted);
    EXPECT_EQ(closed.readFile("NEU.ETT"), kunden);
}

TEST(RenameAddressFile, AnEmptyNameOrAnyOtherAnswerChangesNothing) {
    for (const char* keys :
         {"\r", "kunden\r\r", "  \r", "kunden\rneu\rn", "kunden\rneu\r\x1b", "kunden\rneu\r\r"}) {
        ContextRig rig;
        writeAddressFiles(rig);
        EXPECT_TRUE(runRename(rig, keys)) << keys;
        EXPECT_EQ(paintedDialog(rig), painted) << keys;
        EXPECT_EQ(rig.readFile("KUNDEN.ETT"), kunden) << keys;
        EXPECT_FALSE(rig.exists("NEU.ETT")) << keys;
    }
}

// Names of 9 or more characters give a beep and "Eingabe zu lang" for 2 seconds; then both
// names are asked again, starting with the old one. Blanks around a name do not count.
TEST(RenameAddressFile, NamesLongerThanEightCharactersAreAskedAgain) {
    struct Case {
        const char* keys;
        bool tooLong;
    };
    const Case cases[] = {
        {"abcdefgh\rneu\r", false}, {"  abcdefgh  \rneu\r", false}, {"kunden\rabcdefgh\r", false},
        {"abcdefghi\r", true},      {"kunden\rabcdefghi\r", true},
    };
    for (const Case& c : cases) {
        ContextRig rig;
        EXPECT_FALSE(runRename(rig, c.keys)) << c.keys;
        if (!c.tooLong) {
            EXPECT_EQ(rig.text(10, 43, 67), "Sind Sie sicher?  < J/N >") << c.keys;
            EXPECT_EQ(rig.terminal.beeps(), 0) << c.keys;
            continue;
        }
        ASSERT_EQ(rig.terminal.pauses.size(), 1u) << c.keys;
        EXPECT_EQ(rig.terminal.pauses[0].length, milliseconds(2000));
        EXPECT_EQ(rig.terminal.pauses[0].text(10, 41, 57), "Eingabe zu lang  ");
        EXPECT_EQ(rig.terminal.beeps(), 1);
        // The notice is gone, the prompts stand again and the old name is asked.
        EXPECT_EQ(shownDialog(rig),
                  dialog(topEdge(52, " UMBENENNEN "), {{41, " Alter Name: ________.ETT"},
                                                       {41, " Neuer Name: ________.ETT"},
                                                       empty,
                                                       empty}))
            << c.keys;
        EXPECT_EQ(rig.cursorRow(), 7);
        EXPECT_EQ(rig.cursorColumn(), 54);
    }

    ContextRig rig;
    writeAddressFiles(rig);
    EXPECT_TRUE(runRename(rig, "kundenkartei\r  kunden \r neu \rjx"));
    EXPECT_EQ(rig.readFile("NEU.ETT"), kunden);
}

// --- Failures, through the program ---------------------------------------------------------

// The program from its start: past the title, into the utilities menu, then `keys`.
bool runProgram(ContextRig& rig, const std::string& keys) {
    rig.terminal.type("xh" + keys);
    return rig.run([&] { startProgram(rig.context); });
}

const DialogRows errorWindow = dialog(topEdge(54, "Fehler"), {empty,
                                                              {47, "Datei nicht gefunden."},
                                                              {47, "    Neue Angaben."},
                                                              {47, "Bitte Taste drücken."}});

// A missing file (53) shows the trap's window exactly over the dialog; a bad or existing name
// (58, 64) shows nothing: the dialog stays as it was while the trap waits. A key then brings
// back the main screen (53) or the title screen (the others), and nothing has changed on disk.
TEST(FileDialogFailures, GoToTheErrorTrap) {
    struct Case {
        std::string keys;  // from the menu on; the last one is the confirmation
        bool kundenExists;
        bool window;
    };
    const Case cases[] = {
        {"lkunden\rj", false, true},
        {"lx*\rj", true, true},
        {"labcdefghi\rj", true, false},  // 64: more than 8 characters
        {"la.b\rj", true, false},        // 64: two dots
        {"ukunden\rneu\rj", false, true},
        {"ukunden\rprivat\rj", true, false},  // 58: the new name exists
        {"uk*\rneu\rj", true, false},         // 64: a wildcard
        {"ukunden\rn?u\rj", true, false},
        {"ukunden\rc:neu\rj", true, false},  // 64: a drive is no part of a name here
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        auto prepare = [&](ContextRig& rig) {
            writeAddressFiles(rig);
            if (!c.kundenExists) std::filesystem::remove(rig.pathOf("KUNDEN.ETT"));
        };
        ContextRig beforeAnswer;
        prepare(beforeAnswer);
        EXPECT_FALSE(runProgram(beforeAnswer, c.keys.substr(0, c.keys.size() - 1)));
        if (c.keys[0] == 'l') {
            // Deleting removes the question before it deletes.
            beforeAnswer.console.locate(10, 43);
            beforeAnswer.console.printBlanks(25);
        }

        ContextRig rig;
        prepare(rig);
        EXPECT_FALSE(runProgram(rig, c.keys));
        if (c.window) {
            EXPECT_EQ(shownDialog(rig), errorWindow);
            expectLightGrey(rig);
        } else {
            EXPECT_EQ(differences(rig.screen(), beforeAnswer.screen()), "");
        }
        EXPECT_EQ(rig.terminal.beeps(), 0);
        EXPECT_TRUE(rig.terminal.pauses.empty());

        ContextRig after;
        prepare(after);
        EXPECT_FALSE(runProgram(after, c.keys + "k"));
        if (c.window) {
            EXPECT_EQ(differences(after.screen(), mainScreen()), "");
        } else {
            EXPECT_EQ(after.text(21, 27, 48), "Weiter mit einer Taste");
        }
        EXPECT_EQ(after.exists("KUNDEN.ETT"), c.kundenExists);
        EXPECT_EQ(after.readFile("PRIVAT.ETT"), privat);
        EXPECT_FALSE(after.exists("NEU.ETT"));
        EXPECT_EQ(after.readFile("DAT.INX"), rememberedName);
    }
}

}  // namespace
}  // namespace kartolino::test
