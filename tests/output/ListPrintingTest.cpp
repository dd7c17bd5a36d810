#include "output/ListPrinting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "output/AddressList.h"
#include "platform/Cp437.h"
#include "platform/Failure.h"
#include "records/AddressFileRig.h"
#include "support/ExpectedPrint.h"
#include "support/RealPrinting.h"
#include "support/StagedTerminal.h"
#include "support/Texts.h"

namespace kartolino {
namespace {

using test::AddressFileRig;
using test::BasicContextRig;
using test::blanks;
using test::continuousPaper;
using test::crlf;
using test::footer;
using test::listHead;
using test::listLine;
using test::pageHead;
using test::recordOf;
using test::repeat;
using test::singleSheets;
using test::StagedTerminal;
using Address = test::TypedAddress;

Address person(int n) {
    return {"Person" + std::to_string(n), "Müller", "Straße " + std::to_string(n), "5000", "Köln"};
}

std::string recordsOf(int first, int last) {
    std::string bytes;
    for (int n = first; n <= last; ++n) bytes += recordOf(person(n));
    return bytes;
}

std::string linesOf(int first, int last) {
    std::string bytes;
    for (int n = first; n <= last; ++n) bytes += listLine(person(n));
    return bytes;
}

const std::string defaultDate = "23.12.2026";  // the headless terminal's date

bool listAndPrint(AddressFileRig& rig, const std::string& keysAfterD,
                  const std::string& name = "kunden") {
    rig.terminal.type(name + "\rD" + keysAfterD);
    return rig.run([&] { showAddressList(rig.context); });
}

TEST(ListPrinting, BytesOfTheList) {
    struct Case {
        std::string name;
        std::string records;
        std::string keys;  // the dialog's, then one per sheet change
        std::string expected;
        std::string typedName = "kunden";
        std::string fileName = "KUNDEN.ETT";
        std::optional<std::array<int, 3>> date = std::nullopt;  // year, month, day
    };
    const Address longStreets[] = {
        {"Anna", "Ast", "Am langen Weg 1234567890ab", "1000", "Berlin"},        // 26
        {"Bernd", "Bach", "Am langen Weg 1234567890a", "2000", "Hamburg"},      // 25
        {"Clara", "Cramer", "Alte Landstraße 1234567890", "3000", "Hannover"},  // 30 with ß
    };
    std::string longRecords, longLines;
    for (const Address& a : longStreets) {
        longRecords += recordOf(a);
        longLines += listLine(a);
    }
    std::string twelvePages;
    for (int page = 1; page <= 12; ++page)
        twelvePages +=
            pageHead + linesOf(45 * page - 44, 45 * page) + footer(page, continuousPaper);

    const std::vector<Case> cases = {
        {"1 record", recordsOf(1, 1), "B",
         listHead("KUNDEN", defaultDate) + pageHead + linesOf(1, 1)},
        {"an eight-letter name", recordsOf(1, 1), "B",
         listHead("ADRESSEN", defaultDate) + pageHead + linesOf(1, 1), "Adressen", "ADRESSEN.ETT"},
        {"45 on single sheets", recordsOf(1, 45),
         "b"
         "x",
         listHead("KUNDEN", defaultDate) + pageHead + linesOf(1, 45) + footer(1, singleSheets) +
             pageHead},
        {"46, x chooses single sheets", recordsOf(1, 46),
         "x"
         " ",
         listHead("KUNDEN", defaultDate) + pageHead + linesOf(1, 45) + footer(1, singleSheets) +
             pageHead + linesOf(46, 46)},
        {"46, Enter chooses single sheets, Esc changes the sheet", recordsOf(1, 46), "\r\x1b",
         listHead("KUNDEN", defaultDate) + pageHead + linesOf(1, 45) + footer(1, singleSheets) +
             pageHead + linesOf(46, 46)},
        {"46, e chooses continuous paper", recordsOf(1, 46), "e",
         listHead("KUNDEN", defaultDate) + pageHead + linesOf(1, 45) + footer(1, continuousPaper) +
             pageHead + linesOf(46, 46)},
        {"46, E chooses continuous paper", recordsOf(1, 46), "E",
         listHead("KUNDEN", defaultDate) + pageHead + linesOf(1, 45) + footer(1, continuousPaper) +
             pageHead + linesOf(46, 46)},
        {"streets of 26, 25 and 30 characters", longRecords, "B",
         listHead("KUNDEN", defaultDate) + pageHead + longLines},
        {"the third of May", recordsOf(1, 1), "B",
         listHead("KUNDEN", "03.05.2026") + pageHead + linesOf(1, 1), "kunden", "KUNDEN.ETT",
         std::array<int, 3>{2026, 5, 3}},
        {"the footer of page 12", recordsOf(1, 12 * 45 + 1), "e",
         listHead("KUNDEN", defaultDate) + twelvePages + pageHead + linesOf(541, 541)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AddressFileRig rig;
        rig.writeFile(c.fileName, c.records);
        if (c.date) rig.terminal.setDate((*c.date)[0], (*c.date)[1], (*c.date)[2]);
        EXPECT_TRUE(listAndPrint(rig, c.keys, c.typedName));
        EXPECT_EQ(rig.printed->bytes, c.expected);
        EXPECT_EQ(rig.printed->opens, 1);
        EXPECT_EQ(rig.printed->closes, 1);  // one job, complete
        EXPECT_EQ(rig.terminal.pendingKeys(), 0u);
    }
}

// The port gets whole lines, a long list in a few large writes; on single sheets the sheet is at
// the port before the request for the next one.
TEST(ListPrinting, GoesToThePortInWholeLinesTheSheetBeforeTheRequest) {
    BasicContextRig<StagedTerminal> sheets;
    sheets.writeFile("KUNDEN.ETT", recordsOf(1, 46));
    std::string atRequest;
    sheets.terminal.type("kunden\rDb");
    sheets.terminal.then([&] {
        atRequest = sheets.printed->bytes;
        sheets.terminal.type(" ");
    });
    EXPECT_TRUE(sheets.run([&] { showAddressList(sheets.context); }));
    EXPECT_EQ(atRequest, listHead("KUNDEN", defaultDate) + pageHead + linesOf(1, 45) +
                             footer(1, singleSheets));
    EXPECT_EQ(sheets.printed->bytes, atRequest + pageHead + linesOf(46, 46));

    AddressFileRig rig;
    rig.writeFile("KUNDEN.ETT", recordsOf(1, 1000));
    EXPECT_TRUE(listAndPrint(rig, "e"));
    const std::string& bytes = rig.printed->bytes;
    const auto lines = std::count(bytes.begin(), bytes.end(), '\n');
    ASSERT_GT(lines, 1000);
    for (std::size_t end : rig.printed->writeEnds) EXPECT_EQ(bytes.substr(end - 2, 2), crlf) << end;
    EXPECT_EQ(rig.printed->writeEnds.back(), bytes.size());
    EXPECT_LT(rig.printed->writes * 50, lines);
}

TEST(ListPrinting, DialogAndEscapeThere) {
    AddressFileRig rig;
    const std::string records = recordsOf(1, 3);
    rig.writeFile("KUNDEN.ETT", records);
    EXPECT_TRUE(listAndPrint(rig, "\x1b"));
    EXPECT_EQ(rig.printed->opens, 0);
    EXPECT_EQ(rig.readFile("KUNDEN.ETT"), records);

    // The dialog stays until the menu repaints.
    for (int row : {1, 5, 20, 25}) EXPECT_EQ(rig.row(row), blanks(80)) << row;
    struct Text {
        int row, column;
        std::string text;
    };
    for (const Text& t : std::vector<Text>{{7, 28, "L I S T E   D R U C K E N"},
                                           {8, 19, repeat("═", 43)},
                                           {10, 26, "<  B  >  Einzelblatt "},
                                           {12, 26, "<  E  >  Endlos - Blatt"},
                                           {14, 26, "< ESC >  Abbrechen"}}) {
        const int last = t.column + static_cast<int>(cp437::fromUtf8(t.text).size()) - 1;
        EXPECT_EQ(rig.text(t.row, t.column, last), t.text);
        EXPECT_EQ(rig.coloursOf(t.row, t.column, last), "0/7") << t.row;
    }
    // The window covers columns 18 to 62 of rows 6 to 18, its shadow two columns on the right
    // and one row below.
    for (int row = 6; row <= 18; ++row) {
        EXPECT_EQ(rig.colours(row, 18), "0/7") << row;
        EXPECT_EQ(rig.colours(row, 62), "0/7") << row;
        EXPECT_EQ(rig.text(row, 17, 17), " ") << row;
        EXPECT_EQ(rig.colours(row, 17), "7/0") << row;
    }
    EXPECT_EQ(rig.text(6, 63, 64), "  ");
    for (int row = 7; row <= 18; ++row) EXPECT_EQ(rig.text(row, 63, 65), "▓▓ ") << row;
    EXPECT_EQ(rig.text(19, 18, 65), " " + repeat("▓", 46) + " ");
    EXPECT_EQ(rig.text(6, 18, 62), blanks(45));
}

// The request stands inside the window in 7 on 0 while the printing waits for the next sheet,
// and is blanked when a key comes.
TEST(ListPrinting, SheetChangeRequest) {
    AddressFileRig rig;
    rig.writeFile("KUNDEN.ETT", recordsOf(1, 46));
    EXPECT_FALSE(listAndPrint(rig, "B"));
    EXPECT_EQ(rig.text(16, 28, 47), "Neues Blatt einlegen");
    EXPECT_EQ(rig.text(17, 28, 43), "   Taste drücken");
    EXPECT_EQ(rig.coloursOf(16, 28, 47), "7/0");
    EXPECT_EQ(rig.coloursOf(17, 28, 43), "7/0");
    EXPECT_EQ(rig.printed->bytes, listHead("KUNDEN", defaultDate) + pageHead + linesOf(1, 45) +
                                      footer(1, singleSheets));
    // The printing was abandoned while it waited: the port is closed all the same.
    EXPECT_FALSE(rig.printed->open);
    EXPECT_EQ(rig.printed->closes, 1);

    AddressFileRig again;
    again.writeFile("KUNDEN.ETT", recordsOf(1, 46));
    EXPECT_TRUE(listAndPrint(again,
                             "B"
                             "x"));
    for (int row : {16, 17}) {
        EXPECT_EQ(again.text(row, 28, 48), blanks(21)) << row;
        EXPECT_EQ(again.coloursOf(row, 28, 48), "7/0") << row;
        EXPECT_EQ(again.colours(row, 27), "0/7") << row;
        EXPECT_EQ(again.colours(row, 49), "0/7") << row;
    }
}

// A printer failure goes on to the error trap: the printing is abandoned with the port closed,
// and the address file stays as it was.
TEST(ListPrinting, PrinterFailureAbandonsThePrinting) {
    struct Case {
        int number;
        bool atOpening;
    };
    for (const Case& c : std::vector<Case>{{failure::printerNotReady, false},
                                           {failure::printerWriteFault, false},
                                           {failure::printerOutOfPaper, false},
                                           {failure::deviceIoError, false},
                                           {failure::noPrinterPort, true}}) {
        SCOPED_TRACE(c.number);
        AddressFileRig rig;
        const std::string records = recordsOf(1, 46);
        rig.writeFile("KUNDEN.ETT", records);
        if (c.atOpening) {
            rig.printed->openFailure = c.number;
        } else {
            rig.printed->failingWrite = 5;
            rig.printed->failureNumber = c.number;
        }
        std::optional<int> caught;
        try {
            listAndPrint(rig, "b");
        } catch (const Failure& failure) {
            caught = failure.number();
        }
        EXPECT_EQ(caught, c.number);
        EXPECT_FALSE(rig.printed->open);
        EXPECT_EQ(rig.printed->opens, rig.printed->closes);
        // What went out before the failure is the start of the list.
        const std::string whole = listHead("KUNDEN", defaultDate) + pageHead + linesOf(1, 45);
        EXPECT_LT(rig.printed->bytes.size(), whole.size());
        EXPECT_TRUE(whole.starts_with(rig.printed->bytes));
        if (!c.atOpening) {
            EXPECT_FALSE(rig.printed->bytes.empty());
        }
        EXPECT_EQ(rig.readFile("KUNDEN.ETT"), records);
        EXPECT_EQ(rig.terminal.pendingKeys(), 0u);
    }
}

// A port whose closing fails, as a print command that ends with an error does.
class FailingClosePort : public PrinterPort {
  public:
    void write(std::string_view) override {}
    void close() override { throw Failure(failure::deviceIoError); }
};

// At the end of the printing the failing close goes to the error trap; while the printing is
// already being abandoned it gives way to what abandons it.
TEST(ListPrinting, FailingCloseOfThePort) {
    for (const bool abandoned : {false, true}) {
        SCOPED_TRACE(abandoned ? "abandoned at the sheet change" : "at the end");
        AddressFileRig rig;
        rig.writeFile("KUNDEN.ETT", recordsOf(1, 46));
        Printer printer([] { return std::make_unique<FailingClosePort>(); });
        Context context{rig.console, rig.files, printer, rig.shell};
        rig.terminal.type(abandoned ? "kunden\rDb" : "kunden\rDe");
        std::optional<int> caught;
        bool ended = false;
        try {
            ended = rig.run([&] { showAddressList(context); });
        } catch (const Failure& failure) {
            caught = failure.number();
        }
        EXPECT_EQ(caught, abandoned ? std::nullopt : std::optional<int>(failure::deviceIoError));
        EXPECT_FALSE(ended);
    }
}

}  // namespace
}  // namespace kartolino
