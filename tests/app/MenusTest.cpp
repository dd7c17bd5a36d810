#include "app/Menus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "AppRig.h"
#include "app/MainScreen.h"
#include "app/QuitBox.h"
#include "support/MainScreenCapture.h"

namespace kartolino::test {
namespace {

Screen mainScreenWith(void (*menu)(Console&)) {
    return screenAfter([menu](Console& console) {
        drawMainScreen(console);
        menu(console);
    });
}

// Every cell outside row 2 and the box's area (rows 3 to `lastRow`, columns `first` to `last`)
// is that of the main screen.
void expectRestIsMainScreen(const AppRig& rig, int first, int last, int lastRow) {
    const Screen main = mainScreen();
    for (int r = 1; r <= 25; ++r) {
        for (int c = 1; c <= 80; ++c) {
            const bool inBox = r == 2 || (r >= 3 && r <= lastRow && c >= first && c <= last);
            if (inBox) continue;
            ASSERT_EQ(rig.screen().cellAt(r, c), main.cellAt(r, c)) << r << "," << c;
        }
    }
}

TEST(FileMenu, EveryCellAndColour) {
    AppRig rig;
    drawMainScreen(rig.console);
    EXPECT_FALSE(rig.run([&] { openFileMenu(rig.context); }));

    auto entry = [](const std::string& text, int cells) {
        return "║ " + text + std::string(27 - cells, ' ') + "║░░";
    };
    // clang-format off
    const std::vector<std::string> expected = {
        "╔" + repeat("═", 28) + "╗▓▓",
        entry("Eingeben Adressen", 17),
        entry("Suchen  /  Ändern", 17),
        entry("Listen", 6),
        entry("Drucken  Etiketten", 18),
        "╚" + repeat("═", 28) + "╝░░",
        "▓" + repeat("░", 31),
    };
    // clang-format on
    for (int r = 3; r <= 9; ++r) EXPECT_EQ(rig.text(r, 1, 32), expected[r - 3]) << "row " << r;
    EXPECT_EQ(rig.text(2, 1, 10), "█│ Datei │");
    EXPECT_EQ(rig.coloursOf(2, 4, 9), "15/0");
    EXPECT_EQ(rig.colours(2, 3), "7/0");
    for (int r = 4; r <= 7; ++r) {
        EXPECT_EQ(rig.colours(r, 3), "15/0") << "row " << r;
        EXPECT_EQ(rig.coloursOf(r, 4, 32), "7/0") << "row " << r;
        EXPECT_EQ(rig.coloursOf(r, 1, 2), "7/0") << "row " << r;
    }
    for (int r : {3, 8, 9}) EXPECT_EQ(rig.coloursOf(r, 1, 32), "7/0") << "row " << r;
    EXPECT_EQ(rig.text(2, 11, 80), mainScreen().text(2, 11, 80));
    expectRestIsMainScreen(rig, 1, 32, 9);
}

TEST(UtilitiesMenu, EveryCellAndColour) {
    AppRig rig;
    drawMainScreen(rig.console);
    EXPECT_FALSE(rig.run([&] { openUtilitiesMenu(rig.context); }));

    auto entry = [](const std::string& text, int cells) {
        return "║" + text + std::string(24 - cells, ' ') + "║░░";
    };
    const std::vector<std::string> expected = {
        "╔" + repeat("═", 24) + "╗▓▓", entry("  Verzeichnis", 13), entry("  Format", 8),
        entry("  Umbenennen", 12),     entry("  Löschen", 9),      entry("", 0),
        "╚" + repeat("═", 24) + "╝░░", "▓" + repeat("░", 27),
    };
    for (int r = 3; r <= 10; ++r) EXPECT_EQ(rig.text(r, 25, 52), expected[r - 3]) << "row " << r;
    EXPECT_EQ(rig.text(2, 31, 48), "│ Hilfsprogramme │");
    EXPECT_EQ(rig.coloursOf(2, 32, 47), "15/0");
    for (int r = 4; r <= 7; ++r) {
        EXPECT_EQ(rig.coloursOf(r, 26, 28), "15/0") << "row " << r;
        EXPECT_EQ(rig.coloursOf(r, 29, 52), "7/0") << "row " << r;
    }
    for (int r : {3, 8, 9, 10}) EXPECT_EQ(rig.coloursOf(r, 25, 52), "7/0") << "row " << r;
    EXPECT_EQ(rig.text(2, 1, 30), mainScreen().text(2, 1, 30));
    EXPECT_EQ(rig.text(2, 49, 80), mainScreen().text(2, 49, 80));
    expectRestIsMainScreen(rig, 25, 52, 10);
}

// A key without an entry closes the box: its title and area are written back, and the screen
// is the main screen again, cell for cell. An extended key never counts as a letter (the
// scan code of the up arrow is the code of "H").
TEST(MenuBoxes, KeysWithoutAnEntryCloseTheBoxAndRestoreTheMainScreen) {
    struct Opener {
        const char* name;
        void (*open)(Context&);
    };
    const Opener openers[] = {
        {"Datei", openFileMenu}, {"Hilfsprogramme", openUtilitiesMenu}, {"Quit", confirmQuit}};
    const std::vector<std::function<void(HeadlessTerminal&)>> closers = {
        [](HeadlessTerminal& t) { t.type("x"); },
        [](HeadlessTerminal& t) { t.type("\x1b"); },
        [](HeadlessTerminal& t) { t.type("\r"); },
        [](HeadlessTerminal& t) { t.press(scan::up); },
        [](HeadlessTerminal& t) { t.press(scan::altLetter('D')); },
    };
    for (const Opener& opener : openers) {
        for (std::size_t i = 0; i < closers.size(); ++i) {
            AppRig rig;
            drawMainScreen(rig.console);
            closers[i](rig.terminal);
            EXPECT_TRUE(rig.run([&] { opener.open(rig.context); })) << opener.name << " " << i;
            EXPECT_EQ(differences(rig.screen(), mainScreen()), "") << opener.name << " " << i;
            EXPECT_EQ(rig.terminal.beeps(), 0);
        }
    }
}

// Each switch closes the box it leaves (title and area written back) before the next box is
// drawn: the screen then shows the main screen with just the last box open.
TEST(MenuBoxes, SwitchingWritesTheLeftBoxBackBeforeTheNextIsDrawn) {
    struct Chain {
        void (*open)(Context&);
        const char* keys;
        void (*lastBox)(Console&);
    };
    const Chain chains[] = {
        {openFileMenu, "H", drawUtilitiesMenu},  {openFileMenu, "Hd", drawFileMenu},
        {openFileMenu, "hD", drawFileMenu},      {openFileMenu, "QH", drawUtilitiesMenu},
        {openFileMenu, "qh", drawUtilitiesMenu}, {openUtilitiesMenu, "Qd", drawFileMenu},
        {confirmQuit, "H", drawUtilitiesMenu},   {confirmQuit, "D", drawFileMenu},
        {confirmQuit, "dHqD", drawFileMenu},
    };
    for (const Chain& chain : chains) {
        AppRig rig;
        drawMainScreen(rig.console);
        rig.terminal.type(chain.keys);
        EXPECT_FALSE(rig.run([&] { chain.open(rig.context); }));
        EXPECT_EQ(differences(rig.screen(), mainScreenWith(chain.lastBox)), "")
            << "keys " << chain.keys;
    }
}

// Remembers the range of stack addresses at which keys were read.
class StackDepthTerminal : public HeadlessTerminal {
  public:
    std::uintptr_t lowest = UINTPTR_MAX, highest = 0;
    std::optional<KeyEvent> nextKey(std::optional<Millis> deadline, int alsoWakeOn) override {
        const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
        lowest = std::min(lowest, here);
        highest = std::max(highest, here);
        return HeadlessTerminal::nextKey(deadline, alsoWakeOn);
    }
};

TEST(MenuBoxes, TenThousandSwitchesUseNoMoreStackThanOne) {
    BasicAppRig<StackDepthTerminal> rig;
    drawMainScreen(rig.console);
    // Datei -H-> Hilfsprogramme -Q-> Quit -D-> Datei -Q-> Quit -H-> Hilfsprogramme -D-> Datei
    std::string keys;
    for (int i = 0; i < 1667; ++i) keys += "HQDQHD";
    rig.terminal.type(keys + "\x1b");
    EXPECT_TRUE(rig.run([&] { openFileMenu(rig.context); }));
    EXPECT_EQ(rig.terminal.pendingKeys(), 0u);
    EXPECT_LT(rig.terminal.highest - rig.terminal.lowest, 16u * 1024u)
        << rig.terminal.highest << " " << rig.terminal.lowest;
    EXPECT_EQ(differences(rig.screen(), mainScreen()), "");
}

}  // namespace
}  // namespace kartolino::test
