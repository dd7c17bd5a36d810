#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "AppRig.h"
#include "app/HelpPage.h"
#include "app/MainScreen.h"
#include "app/QuitBox.h"
#include "app/StartUp.h"
#include "platform/Failure.h"
#include "support/MainScreenCapture.h"

namespace kartolino::test {
namespace {

// Every cell outside the rectangle is that of the main screen.
void expectMainScreenOutside(const Screen& screen, int top, int left, int bottom, int right) {
    const Screen main = mainScreen();
    for (int r = 1; r <= 25; ++r) {
        for (int c = 1; c <= 80; ++c) {
            if (r >= top && r <= bottom && c >= left && c <= right) continue;
            ASSERT_EQ(screen.cellAt(r, c), main.cellAt(r, c)) << r << "," << c;
        }
    }
}

TEST(HelpPage, EveryCellAndColour) {
    AppRig rig;
    drawMainScreen(rig.console);
    EXPECT_FALSE(rig.run([&] { showHelpPage(rig.console); }));

    struct Line {
        int row, column;
        std::string text;
    };
    const Line lines[] = {
        {6, 27, "H I L F E  -  S E I T E"},
        {7, 26, repeat("═", 26)},
        {8, 9, "Hauptgruppen   : Wir haben drei Hauptgruppen : <Datei> ,"},
        {9, 9, "                 <Hilfsprogramme> und <Quit>."},
        {11, 9, "Datei          : Unter Datei stehen alle Funktionen die mit "},
        {12, 9, "                 Daten suchen, Ein- und Ausgabe zu tun haben."},
        {14, 9, "Hilfsprogramme : Sie sollen den Anwender in der Datei- findung,"},
        {15, 9, "                 - umbenennung und -löschung unterstützen."},
        {17, 9, "Quit            : Mit Quit verlassen Sie das Programm."},
        {19, 9, " Beschreibung und Sonderheiten finden Sie in der Datei  READ.ME ."},
    };
    std::vector<std::string> inside(21, std::string(69, ' '));  // columns 6 to 74
    for (const Line& line : lines) {
        inside[line.row] = std::string(line.column - 6, ' ') + line.text +
                           std::string(74 - (line.column + cellCount(line.text) - 1), ' ');
    }
    EXPECT_EQ(rig.text(5, 5, 77), "╔" + repeat("═", 69) + "╗▓▓");
    for (int r = 6; r <= 19; ++r) {
        EXPECT_EQ(rig.text(r, 5, 77), "║" + inside[r] + "║░░") << "row " << r;
    }
    EXPECT_EQ(rig.text(20, 5, 77), "╚" + repeat("═", 69) + "╝░░");
    EXPECT_EQ(rig.text(21, 5, 77), "▓" + repeat("░", 72));

    const int noteEnd = 9 + cellCount(lines[9].text) - 1;
    for (int r = 5; r <= 21; ++r) {
        for (int c = 5; c <= 77; ++c) {
            const bool bright = r == 19 && c >= 9 && c <= noteEnd;
            ASSERT_EQ(rig.colours(r, c), bright ? "15/0" : "7/0") << r << "," << c;
        }
    }
    expectMainScreenOutside(rig.screen(), 5, 5, 21, 77);
}

TEST(HelpPage, AnyKeyClosesItAndIsDiscarded) {
    const std::vector<std::function<void(HeadlessTerminal&)>> keys = {
        [](HeadlessTerminal& t) { t.type("q"); },
        [](HeadlessTerminal& t) { t.press(scan::up); },
    };
    for (const auto& key : keys) {
        AppRig rig;
        key(rig.terminal);
        rig.terminal.type("x");
        EXPECT_TRUE(rig.run([&] { showHelpPage(rig.console); }));
        EXPECT_EQ(rig.console.waitKey(), "x");
    }
}

TEST(QuitBox, EveryCellAndColour) {
    AppRig rig;
    drawMainScreen(rig.console);
    EXPECT_FALSE(rig.run([&] { confirmQuit(rig.context); }));

    // Columns 49 to 77 inside the frame.
    auto inside = [](int column, const std::string& text) {
        return "║" + std::string(column - 49, ' ') + text +
               std::string(77 - (column + cellCount(text) - 1), ' ') + "║░░";
    };
    EXPECT_EQ(rig.text(2, 65, 73), "│ QUIT  │");
    EXPECT_EQ(rig.text(3, 48, 80), "╔" + repeat("═", 29) + "╗▓▓");
    EXPECT_EQ(rig.text(4, 48, 80), inside(53, "Sie beenden nun das  "));
    EXPECT_EQ(rig.text(5, 48, 80), inside(58, "Programm."));
    EXPECT_EQ(rig.text(6, 48, 80), inside(55, "Sind Sie sicher? "));
    EXPECT_EQ(rig.text(7, 48, 80), inside(60, "   J/N"));
    EXPECT_EQ(rig.text(8, 48, 80), "╚" + repeat("═", 29) + "╝░░");
    EXPECT_EQ(rig.text(9, 48, 80), "▓" + repeat("░", 32));

    EXPECT_EQ(rig.coloursOf(2, 66, 71), "15/0");
    EXPECT_EQ(rig.colours(2, 72), "7/0");
    for (int r = 3; r <= 9; ++r) EXPECT_EQ(rig.coloursOf(r, 48, 80), "7/0") << "row " << r;
    expectMainScreenOutside(rig.screen(), 2, 48, 9, 80);
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(QuitBox, JEndsTheProgramAndDeletesTheNameMemoryWhetherItExistsOrNot) {
    struct Case {
        bool memoryExists;
        const char* key;
    };
    for (const Case& c : {Case{true, "j"}, Case{false, "J"}}) {
        AppRig rig;
        const std::string addresses(295 * 2, 'A');
        std::ofstream(rig.directory.path / "KUNDEN.ETT", std::ios::binary) << addresses;
        if (c.memoryExists) std::ofstream(rig.directory.path / "DAT.INX") << "KUNDEN  ";
        drawMainScreen(rig.console);
        rig.terminal.type(c.key);

        int status = -1;
        try {
            confirmQuit(rig.context);
        } catch (const ProgramExit& exit) {
            status = exit.status;
        }
        EXPECT_EQ(status, 0) << c.key;
        EXPECT_FALSE(rig.exists("DAT.INX")) << c.key;
        EXPECT_EQ(readFile(rig.directory.path / "KUNDEN.ETT"), addresses);
        for (int r = 1; r <= 25; ++r) {
            EXPECT_EQ(rig.row(r), std::string(80, ' ')) << "row " << r;
            EXPECT_EQ(rig.coloursOf(r, 1, 80), "7/0") << "row " << r;
        }
        EXPECT_EQ(rig.screen().cursor().row, 1);
        EXPECT_EQ(rig.screen().cursor().column, 1);
    }
}

// The name memory cannot be made: the failure goes to the error trap, which shows nothing for
// it, and after a key the program goes on with the title screen.
void expectQuitFailureGoesToTheTrap(AppRig& rig) {
    rig.terminal.type(" qj");
    EXPECT_FALSE(rig.run([&] { startProgram(rig.context); }));
    EXPECT_EQ(rig.text(6, 55, 71), "Sind Sie sicher? ") << "the trap waits over the quit box";
    EXPECT_EQ(rig.text(6, 39, 75).find("Fehler"), std::string::npos);

    rig.terminal.type(" qjx");
    EXPECT_FALSE(rig.run([&] { startProgram(rig.context); }));
    EXPECT_EQ(rig.row(21),
              std::string(22, ' ') + "    Weiter mit einer Taste" + std::string(32, ' '));
}

TEST(QuitBox, NameMemoryThatIsADirectoryGoesToTheErrorTrap) {
    AppRig rig;
    std::filesystem::create_directory(rig.directory.path / "DAT.INX");
    expectQuitFailureGoesToTheTrap(rig);
    EXPECT_TRUE(std::filesystem::is_directory(rig.directory.path / "DAT.INX"));
}

TEST(QuitBox, ReadOnlyDirectoryGoesToTheErrorTrap) {
    if (::geteuid() == 0) GTEST_SKIP() << "directory permissions do not stop root";
    AppRig rig;
    std::filesystem::permissions(rig.directory.path, std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::owner_exec);
    expectQuitFailureGoesToTheTrap(rig);
    EXPECT_FALSE(rig.exists("DAT.INX"));
}

}  // namespace
}  // namespace kartolino::test
