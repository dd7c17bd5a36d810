#include "output/LabelPrinting.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/Cp437.h"
#include "platform/Failure.h"
#include "platform/Printer.h"
#include "records/AddressFileRig.h"
#include "screen/ScreenKit.h"
#include "support/ExpectedPrint.h"
#include "support/FailureOf.h"
#include "support/ScreenCompare.h"
#include "support/Texts.h"

namespace kartolino {
namespace {

using namespace test;
using std::chrono::milliseconds;

const std::string openingTitle =
    "-------------------------- Etiketten Druck ------------------------";
const std::string redrawTitle =
    "----------------------- ETIKETTEN - DRUCK ------------------------";

// Person1, Person2 ...; the city is the number.
TypedAddress person(int n) {
    return {"Person" + std::to_string(n), "Nachname", "Weg " + std::to_string(n), "1000",
            std::to_string(n)};
}

std::string fileOf(int count) {
    std::string bytes;
    for (int n = 1; n <= count; ++n) {
        const TypedAddress a = person(n);
        bytes += addressRecord({a.firstName, a.lastName, a.street, a.postCode, a.city});
    }
    return bytes;
}

// A rig with KUNDEN.ETT of `count` addresses and the file name typed.
struct LabelRig : AddressFileRig {
    explicit LabelRig(int count) {
        writeFile("KUNDEN.ETT", fileOf(count));
        terminal.type("kunden\r");
    }
    bool run() {
        return AddressFileRig::run([&] { printLabels(context); });
    }
    int failure() {
        return failureOf([&] { run(); });
    }
    // The number right of "Adress - Nr.:" in the bar.
    std::string shownNumber() const { return text(20, 23, 26); }
};

// Drawing of the expected screens, from the positions and colours the screens are made of.
void put(Console& c, int row, int column, std::string_view utf8) {
    c.locate(row, column);
    c.print(cp437::fromUtf8(utf8));
}

void blankRows(Console& c, int top, int bottom) {
    for (int row = top; row <= bottom; ++row) put(c, row, 1, blanks(80));
}

void titleScreen(Console& c) {
    c.setColours(7, 0);
    drawFrame(c, {6, 2, 74, 4}, " ");
    put(c, 3, 7, openingTitle);
}

// A settings dialog: its frame (x1, y1, x2, y2) and its texts, all in 15 on 0.
struct ExpectedText {
    int row, column;
    std::string text;
};
struct ExpectedDialog {
    std::array<int, 4> frame;
    std::vector<ExpectedText> texts;
};
const ExpectedDialog sizeDialog{{30, 9, 65, 19},
                                {{10, 34, "      « Etikettengröße »"},
                                 {12, 34, "< 1 >  Format :  105   x 42,0"},
                                 {13, 34, "< 2 >  Format :   70   x 42,0"},
                                 {14, 34, "< 3 >  Format :   88,9 x 35,7"},
                                 {15, 34, "< 4 >  Format :   88,9 x 23,0"},
                                 {16, 34, "< 5 >  Format :   71,5 x 69,6"},
                                 {18, 34, "  Angaben der Größen in mm"}}};
const ExpectedDialog borderDialog{{10, 11, 45, 17},
                                  {{12, 14, "   « Etikettenrand »"},
                                   {14, 14, "< R > Druck mit Rahmen"},
                                   {15, 14, "< O > Druck ohne Rahmen"}}};
const ExpectedDialog fontDialog{{14, 17, 55, 20},
                                {{18, 24, "  « Schrift »"}, {19, 24, "(N)LQ oder (D)raft"}}};

void drawDialog(Console& c, const ExpectedDialog& dialog) {
    c.setColours(15, 0);
    const auto& [x1, y1, x2, y2] = dialog.frame;
    drawFrame(c, {x1, y1, x2, y2}, " ");
    for (const ExpectedText& t : dialog.texts) put(c, t.row, t.column, t.text);
}

// The browser over blank rows 8 to 22, showing `a` as record `number` on the card in 15 on 0.
void browserScreen(Console& c, int number, const TypedAddress& a) {
    c.setColours(7, 0);
    drawFrame(c, {10, 9, 45, 15}, " ");
    c.setColours(0, 7);
    put(c, 20, 2, blanks(78));
    put(c, 20, 8, "Adress - Nr.:");
    struct Key {
        int row, column;
        std::string label, word;
    };
    for (const Key& k : std::vector<Key>{{23, 5, "< Taste >", "  Weiter"},
                                         {24, 5, "< PgUp  >", "  Zurück"},
                                         {23, 32, "<   D   >", "  Drucken"},
                                         {24, 60, "<  ESC  >", "  Beenden "},
                                         {23, 60, "<   S   >", "  Suchen "}}) {
        c.setColours(7, 0);
        put(c, k.row, k.column, k.label);
        c.setColours(15, 0);
        put(c, k.row, k.column + 9, k.word);
    }
    put(c, 20, 23, " " + std::to_string(number) + " ");
    put(c, 10, 12, "Herrn/Frau/Firma");
    put(c, 11, 12, a.firstName + " " + a.lastName + blanks(15 - cellCount(a.lastName)));
    put(c, 12, 12, a.street + blanks(30 - cellCount(a.street)));
    put(c, 14, 12, a.postCode + " " + a.city + blanks(15 - cellCount(a.city)));
}

TEST(LabelPrinting, SettingsDialogsOneOverTheOther) {
    struct Case {
        std::string keys;
        std::vector<const ExpectedDialog*> dialogs;
    };
    const std::vector<Case> cases = {
        {"", {&sizeDialog}},
        {"1", {&sizeDialog, &borderDialog}},
        {"1r", {&sizeDialog, &borderDialog, &fontDialog}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        LabelRig rig(2);
        rig.terminal.type(c.keys);
        EXPECT_FALSE(rig.run());
        const Screen expected = screenAfter([&](Console& console) {
            titleScreen(console);
            for (const ExpectedDialog* dialog : c.dialogs) drawDialog(console, *dialog);
        });
        EXPECT_EQ(differences(rig.screen(), expected), "");
        EXPECT_EQ(rig.printed->opens, 0);
    }
}

TEST(LabelPrinting, BrowserShowsTheFirstAddressOnTheCard) {
    LabelRig rig(2);
    rig.terminal.type("1rn");
    EXPECT_FALSE(rig.run());
    const Screen expected = screenAfter([](Console& console) {
        titleScreen(console);
        console.setColours(15, 0);  // the dialogs' colours
        blankRows(console, 8, 22);
        browserScreen(console, 1, person(1));
    });
    EXPECT_EQ(differences(rig.screen(), expected), "");
    EXPECT_EQ(rig.cursorRow(), 23);
    EXPECT_EQ(rig.cursorColumn(), 50);
}

TEST(LabelPrinting, StepsForwardAndBack) {
    struct Case {
        std::string keys;  // '<' stands for PgUp, '#' for F5 (an extended key without a text)
        int shown;
        std::size_t notes;
    };
    const std::vector<Case> cases = {
        {"", 1, 0},        {"<", 1, 0},       {"x<<", 1, 0},    {"xxxx", 5, 0},
        {"xxxx<", 4, 0},   {"xxxx#", 4, 0},   {"xxxxx", 6, 0},  {"xxxxxx", 6, 1},
        {"xxxxxxx", 6, 2}, {"xxxxxx<", 5, 1}, {"1 \r\t", 5, 0},  // any other key steps on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        LabelRig rig(6);
        rig.terminal.type("1rn");
        for (char key : c.keys) {
            if (key == '<')
                rig.terminal.press(scan::pageUp);
            else if (key == '#')
                rig.terminal.press(scan::f1 + 4);
            else
                rig.terminal.type(std::string(1, key));
        }
        EXPECT_FALSE(rig.run());
        EXPECT_EQ(rig.shownNumber(), " " + std::to_string(c.shown) + "  ");
        EXPECT_EQ(rig.text(14, 17, 17), std::to_string(c.shown));  // the city is the number
        EXPECT_EQ(rig.terminal.pauses.size(), c.notes);
        EXPECT_EQ(rig.printed->bytes, "");
    }
}

TEST(LabelPrinting, LastAddressPrintedThenShownAgainWithTheNote) {
    LabelRig rig(2);
    rig.terminal.type("1rdxD");  // d in the font dialog: normal print
    EXPECT_FALSE(rig.run());
    EXPECT_EQ(rig.printed->bytes, expectedFramedLabel(expectedSizes[0], false, person(2)));

    ASSERT_EQ(rig.terminal.pauses.size(), 1u);
    const Pause& note = rig.terminal.pauses[0];
    EXPECT_EQ(note.length, milliseconds(1000));
    EXPECT_EQ(note.text(20, 30, 44), " Letze Adresse ");
    // Until the note the card and the number stand in bright white.
    EXPECT_EQ(note.screen.cellAt(20, 30).attr, makeAttr(15, 0));
    EXPECT_EQ(note.screen.cellAt(11, 12).attr, makeAttr(15, 0));
    EXPECT_EQ(note.screen.cellAt(20, 24).attr, makeAttr(15, 0));

    EXPECT_EQ(rig.text(20, 30, 44), blanks(15));
    EXPECT_EQ(rig.coloursOf(20, 30, 44), "0/7");
    EXPECT_EQ(rig.shownNumber(), " 2  ");
    EXPECT_EQ(rig.coloursOf(20, 23, 25), "7/0");
    EXPECT_EQ(rig.text(11, 12, 27), "Person2 Nachname");
    EXPECT_EQ(rig.coloursOf(11, 12, 34), "7/0");
    EXPECT_EQ(rig.coloursOf(10, 12, 27), "7/0");
}

TEST(LabelPrinting, NameSearchThenTheFoundAddressUnderTheSecondTitle) {
    struct Case {
        std::string name;
        std::string keys;  // on record 2
        int shown;
        std::size_t pauses;
    };
    const std::vector<Case> cases = {
        {"empty text keeps the address", "S\r", 2, 0},
        {"nothing found shows the first", "sNiemand\r", 1, 1},
        {"a hit", "SPerson3\rn", 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LabelRig rig(4);
        rig.terminal.type("1rnx" + c.keys);
        EXPECT_FALSE(rig.run());
        EXPECT_EQ(rig.terminal.pauses.size(), c.pauses);
        const Screen expected = screenAfter([&](Console& console) {
            console.setColours(7, 0);
            drawFrame(console, {6, 2, 74, 4}, " ");
            put(console, 3, 7, redrawTitle);
            browserScreen(console, c.shown, person(c.shown));
        });
        EXPECT_EQ(differences(rig.screen(), expected), "");
    }
}

TEST(LabelPrinting, FunctionKeyTextOfTheListStepsPrintsAndSteps) {
    LabelRig rig(8);
    rig.console.setSoftKey(1, "LDruck");
    rig.terminal.type("2od").press(scan::f1);
    EXPECT_FALSE(rig.run());
    // L shows record 2, D prints it and shows 3, r u c k step on to 7.
    EXPECT_EQ(rig.printed->bytes, expectedPlainLabel(expectedSizes[1], false, person(2)));
    EXPECT_EQ(rig.shownNumber(), " 7  ");
}

TEST(LabelPrinting, TwoLabelsThenEscapeClosesThePrinter) {
    LabelRig rig(3);
    rig.terminal.type("3RNDd\x1b");
    EXPECT_TRUE(rig.run());
    EXPECT_EQ(rig.printed->bytes, expectedFramedLabel(expectedSizes[2], true, person(1)) +
                                      expectedFramedLabel(expectedSizes[2], true, person(2)));
    EXPECT_EQ(rig.printed->opens, 1);
    EXPECT_EQ(rig.printed->closes, 1);
    EXPECT_FALSE(rig.printed->open);
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(rig.row(r), blanks(80)) << r;
    EXPECT_EQ(rig.readFile("KUNDEN.ETT"), fileOf(3));
}

TEST(LabelPrinting, WaysOutBeforeTheBrowser) {
    {
        SCOPED_TRACE("Esc in the border dialog returns and leaves the dialogs");
        LabelRig rig(2);
        rig.terminal.type("1\x1b");
        EXPECT_TRUE(rig.run());
        EXPECT_EQ(rig.text(12, 14, 33), "   « Etikettenrand »");
        EXPECT_EQ(rig.text(10, 34, 57), "      « Etikettengröße »");
        EXPECT_EQ(rig.printed->opens, 0);
    }
    {
        SCOPED_TRACE("Esc in the size and font dialogs: no size, normal print");
        LabelRig rig(2);
        rig.terminal.type(
            "\x1b"
            "o"
            "\x1b"
            "D\x1b");
        EXPECT_TRUE(rig.run());
        EXPECT_EQ(rig.printed->bytes, expectedPlainLabel(expectedNoSize, false, person(1)));
    }
    {
        SCOPED_TRACE("no name chosen");
        AddressFileRig rig;
        rig.terminal.type("\r");
        EXPECT_TRUE(rig.run([&] { printLabels(rig.context); }));
        EXPECT_EQ(rig.text(3, 7, 73), openingTitle);
        EXPECT_EQ(rig.row(9), blanks(80));
    }
    {
        SCOPED_TRACE("a file without records");
        AddressFileRig rig;
        rig.terminal.type("neu\r");
        EXPECT_TRUE(rig.run([&] { printLabels(rig.context); }));
        ASSERT_EQ(rig.terminal.pauses.size(), 1u);
        EXPECT_EQ(rig.terminal.pauses[0].text(16, 14, 44), "Datei nicht gefunden " + blanks(10));
        EXPECT_FALSE(rig.exists("NEU.ETT"));
        EXPECT_EQ(rig.row(9), blanks(80));  // no dialog
    }
}

TEST(LabelPrinting, FrameStyleNoneOrAFramedLabelWithoutSize) {
    {
        SCOPED_TRACE("neither R nor O: D prints nothing and steps on");
        LabelRig rig(2);
        rig.terminal.type("1xnD");
        EXPECT_FALSE(rig.run());
        EXPECT_EQ(rig.printed->bytes, "");
        EXPECT_EQ(rig.shownNumber(), " 2  ");
    }
    {
        SCOPED_TRACE("framed without a size: failure 5 before any byte");
        LabelRig rig(2);
        rig.terminal.type("xrnD");
        EXPECT_EQ(rig.failure(), failure::badArgument);
        EXPECT_EQ(rig.printed->bytes, "");
        EXPECT_EQ(rig.printed->opens, 0);
    }
}

TEST(LabelPrinting, PrinterFailureInTheMiddleOfALabelLeavesThePortClosed) {
    LabelRig rig(2);
    rig.printed->failingWrite = 3;
    rig.printed->failureNumber = failure::printerOutOfPaper;
    rig.terminal.type("1RdD");
    EXPECT_EQ(rig.failure(), failure::printerOutOfPaper);
    const std::string label = expectedFramedLabel(expectedSizes[0], false, person(1));
    EXPECT_FALSE(rig.printed->bytes.empty());
    EXPECT_LT(rig.printed->bytes.size(), label.size());
    EXPECT_EQ(label.substr(0, rig.printed->bytes.size()), rig.printed->bytes);
    EXPECT_FALSE(rig.printed->open);
    EXPECT_EQ(rig.printed->closes, rig.printed->opens);
}

// A print command that ends with a failure: the close reports it.
class FailingClosePort : public PrinterPort {
  public:
    explicit FailingClosePort(std::string& bytes) : bytes_(bytes) {}
    void write(std::string_view bytes) override { bytes_.append(bytes); }
    void close() override { throw Failure(failure::deviceIoError); }

  private:
    std::string& bytes_;
};

TEST(LabelPrinting, FailedPrinterCloseGoesToTheTrapUnlessTheProgramIsEnding) {
    for (bool ending : {false, true}) {
        SCOPED_TRACE(ending ? "Ctrl+C after a label" : "Esc after a label");
        LabelRig rig(2);
        std::string bytes;
        Printer printer([&bytes] { return std::make_unique<FailingClosePort>(bytes); });
        Context context{rig.console, rig.files, printer, rig.shell};
        rig.terminal.type("4odD");
        ending ? rig.terminal.pressBreak() : rig.terminal.type("\x1b");

        if (ending) {
            EXPECT_THROW(printLabels(context), ProgramExit);
        } else {
            EXPECT_EQ(failureOf([&] { printLabels(context); }), failure::deviceIoError);
        }
        EXPECT_EQ(bytes, expectedPlainLabel(expectedSizes[3], false, person(1)));
    }
}

}  // namespace
}  // namespace kartolino
