#include "tools/CsvFormat.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/ChildProcess.h"

namespace kartolino::tools {
namespace {

using namespace std::string_literals;

TEST(CsvFormat, WritesRfc4180Rows) {
    struct Case {
        std::vector<std::string> fields;
        char separator;
        std::string row;
    };
    const Case cases[] = {
        {{"Hans", "", "Müller"}, ',', "Hans,,Müller\r\n"},
        {{"a, b", "say \"hi\"", "two\nlines"},
         ',',
         "\"a, b\",\"say \"\"hi\"\"\",\"two\nlines\"\r\n"},
        {{"a, b", "c; d", " blank "}, ';', "a, b;\"c; d\"; blank \r\n"},
        {{"cr\r"}, ',', "\"cr\r\"\r\n"},
    };
    for (const Case& c : cases) {
        std::string out;
        appendCsvRow(out, c.fields, c.separator);
        EXPECT_EQ(out, c.row);
    }
}

struct Read {
    char separator;
    bool byteOrderMark;
    std::vector<std::pair<long, std::vector<std::string>>> rows;
    bool operator==(const Read&) const = default;
};

// Fed `feed` bytes at a time, or whole, and parsed in pieces as `sharing` says (by default
// in one piece on this thread).
Read readCsv(const std::string& bytes, std::size_t feed = 0, CsvSharing sharing = {}) {
    Read read{};
    CsvReader reader(
        [&](long line, CsvReader::Fields fields) {
            read.rows.emplace_back(line, std::vector<std::string>(fields.begin(), fields.end()));
        },
        sharing);
    if (feed == 0) feed = bytes.size() + 1;
    for (std::size_t i = 0; i < bytes.size(); i += feed) reader.feed(bytes.substr(i, feed));
    reader.finish();
    read.separator = reader.separator();
    read.byteOrderMark = reader.hadByteOrderMark();
    return read;
}

// Pieces cut at every row end outside quotes, parsed here or on helper threads.
const CsvSharing sharings[] = {{0, 1}, {3, 1}, {2, 7}, {4, 64}};

TEST(CsvFormat, ReadsWhatSpreadsheetsWriteWithTheLineEachRowBeginsOn) {
    const std::string file =
        "\xEF\xBB\xBFVorname,Nachname\r\n"
        "\"M\xC3\xBCller, Hans\",\"sagt \"\"hallo\"\"\"\r\n"
        "\"zwei\r\nZeilen\",z\r\n"
        "\r\n"
        " Blank vorn , hinten \r\n"
        "letzte,ohne Zeilenende";
    const Read expected{',',
                        true,
                        {{1, {"Vorname", "Nachname"}},
                         {2, {"Müller, Hans", "sagt \"hallo\""}},
                         {3, {"zwei\r\nZeilen", "z"}},
                         {6, {" Blank vorn ", " hinten "}},
                         {7, {"letzte", "ohne Zeilenende"}}}};
    EXPECT_EQ(readCsv(file), expected);
    EXPECT_EQ(readCsv(file, 1), expected) << "fed byte by byte";
    EXPECT_EQ(readCsv(file, 7), expected);
    for (const CsvSharing& sharing : sharings) {
        EXPECT_EQ(readCsv(file, 1, sharing), expected) << sharing.helpers << " helpers";
        EXPECT_EQ(readCsv(file, 5, sharing), expected) << sharing.helpers << " helpers";
    }
}

TEST(CsvFormat, CutsPiecesOnlyWhereARowEnds) {
    // Line ends and quotes inside fields (one a few bytes into a piece), a doubled quote
    // before a line end, a row that ends with a CR alone, blank lines, and no line end at the
    // end.
    const std::string file =
        "h1,h2\r\n"
        "\"eine lange\nZeile\",w\n"
        "\"a\nb\",\"c\"\"\"\n"
        "\"\"\"\",x\ry,z\r\n"
        "\n"
        "\"q\r\nr\",\n"
        "last";
    const std::vector<std::pair<long, std::vector<std::string>>> rows = {
        {1, {"h1", "h2"}},    {2, {"eine lange\nZeile", "w"}},
        {4, {"a\nb", "c\""}}, {6, {"\"", "x"}},
        {6, {"y", "z"}},      {8, {"q\r\nr", ""}},
        {10, {"last"}}};
    EXPECT_EQ(readCsv(file).rows, rows);
    for (const CsvSharing& sharing : sharings) {
        for (std::size_t feed : {1, 3, 1000}) {
            EXPECT_EQ(readCsv(file, feed, sharing).rows, rows)
                << sharing.helpers << " helpers, pieces of " << sharing.pieceBytes << ", fed by "
                << feed;
        }
    }
}

TEST(CsvFormat, TakesTheSeparatorFromTheHeaderRowAfterBlankLines) {
    const Read read = readCsv("\r\n\r\nVorname;Nachname\r\nJörg;Weiß\r\n");
    EXPECT_EQ(read.separator, ';');
    EXPECT_EQ(read.rows, (std::vector<std::pair<long, std::vector<std::string>>>{
                             {3, {"Vorname", "Nachname"}}, {4, {"Jörg", "Weiß"}}}));
}

TEST(CsvFormat, TakesTheSeparatorFromTheHeaderRow) {
    EXPECT_EQ(readCsv("Vorname;Nachname;\"a,b,c\"\nx;y,z;w\n").rows[1].second,
              (std::vector<std::string>{"x", "y,z", "w"}));
    EXPECT_EQ(readCsv("a\tb\tc\n1\t2\t3\n").separator, '\t');
    EXPECT_EQ(readCsv("name\nx\n").separator, ',');
    EXPECT_EQ(readCsv("a,b;c,d\n").separator, ',');
}

TEST(CsvFormat, RefusesABrokenFileNamingTheLine) {
    struct Case {
        std::string bytes;
        long line;
        const char* words;
    };
    const Case cases[] = {
        {"a,b\nx\"y,z\n", 2, "quote in the middle"},
        {"a,b\n1,2\n\"offen,3\n4,5\n", 3, "not closed"},
        {"a,b\n1,2\n3,\"4\n4\"\n5,6\n7,8\n9,0\"\n", 7, "quote in the middle"},
        {"\xFF\xFE"
         "a\0,\0b\0"s,
         1, "UTF-16"},
    };
    for (const Case& c : cases) {
        for (CsvSharing sharing : {CsvSharing{}, CsvSharing{0, 1}, CsvSharing{3, 1}}) {
            for (std::size_t feed : {0, 1}) {  // whole, or byte by byte
                try {
                    readCsv(c.bytes, feed, sharing);
                    ADD_FAILURE() << "accepted: " << c.bytes;
                } catch (const CsvError& e) {
                    EXPECT_EQ(e.number, c.line)
                        << c.bytes << " " << sharing.helpers << " helpers, fed by " << feed;
                    EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << e.what();
                }
            }
        }
    }
}

// No address holds a row of more than a mebibyte: such a row is refused at its line, after the
// rows before it, on this thread or on helpers.
TEST(CsvFormat, RefusesARowLongerThanAnAddressCanHold) {
    const std::size_t most = longestInputRow;
    const std::string x(most, 'x');
    const std::string tooLong = "a row longer than 1 MiB, far more than an address holds";
    struct Case {
        std::string bytes;
        std::size_t rows;  // read, or refused at `line` with `what`
        long line = 0;
        std::string what = "";
    };
    const Case cases[] = {
        {"a,b\n1,2\n" + x + "x\n3,4\n", 0, 3, tooLong},
        {"a,b\n1,2\n" + x + "\n3,4\n", 4},           // just short enough
        {"\n\r\n" + x + "x", 0, 3, tooLong},         // the header row
        {"a\n" + x.substr(4) + ",\"\"\"\",b\n", 2},  // its quotes are not counted
        {"a\n" + x.substr(4) + ",\"\"\"\",bc\n", 0, 2, tooLong},
        {"a\n" + std::string(most, ','), 2},  // empty fields and separators
        {"a\n" + std::string(most + 1, ','), 0, 2, tooLong},
        {"a\n1\n\"x\n" + std::string(most, '\n') + "\"\n", 0, 3, tooLong},  // in quotes
        {"a,b\nx\"y\n" + x + "x\n", 0, 2, "a quote in the middle"},  // what comes before first
    };
    for (const Case& c : cases) {
        for (CsvSharing sharing : {CsvSharing{}, CsvSharing{0, 1000}, CsvSharing{3, 1000}}) {
            SCOPED_TRACE(testing::PrintToString(c.bytes.substr(0, 12)) + " " +
                         std::to_string(sharing.helpers) + " helpers");
            try {
                EXPECT_EQ(readCsv(c.bytes, 1 << 16, sharing).rows.size(), c.rows);
            } catch (const CsvError& e) {
                EXPECT_EQ(e.number, c.line);
                EXPECT_TRUE(std::string(e.what()).starts_with(c.what)) << e.what();
            }
        }
    }
}

// `start`, then the byte `endless` without end, fed in pieces of 64 KiB: how many bytes were
// fed when the reader refused them, and the line it named (0: not refused after 50 MiB).
std::size_t bytesFedUntilRefused(const std::string& start, char endless, CsvSharing sharing,
                                 long& line) {
    CsvReader reader([](long, CsvReader::Fields) {}, sharing);
    const std::string more(1 << 16, endless);
    std::size_t fed = 0;
    try {
        reader.feed(start);
        for (fed = start.size(); fed < 50u << 20; fed += more.size()) reader.feed(more);
    } catch (const CsvError& e) {
        line = e.number;
        return fed;
    }
    return 0;
}

// A row without end (a stream of zeros, an endless quoted field) is refused within a few MiB,
// whatever the size of the pieces; blank lines without end before the header take no room.
TEST(CsvFormat, AnEndlessRowIsRefusedWithinAFewMebibytes) {
    struct Case {
        std::string start;
        char endless;
        long line;
    };
    const Case cases[] = {
        {"", '\0', 1},
        {"\n\n", 'x', 3},
        {"a,b\n1,2\n", '\0', 3},
        {"a,b\n1,2\n\"", '\n', 3},  // line breaks in a quoted field
        {"a,b\n1,2\n\"", ',', 3},
    };
    for (const Case& c : cases) {
        for (CsvSharing sharing : {CsvSharing{}, CsvSharing{0, 1000}, CsvSharing{3, 1000}}) {
            SCOPED_TRACE(testing::PrintToString(c.start) + testing::PrintToString(c.endless) + " " +
                         std::to_string(sharing.helpers) + " helpers");
            long line = 0;
            const std::size_t fed = bytesFedUntilRefused(c.start, c.endless, sharing, line);
            EXPECT_GT(fed, longestInputRow);
            EXPECT_LE(fed, 4 * longestInputRow);
            EXPECT_EQ(line, c.line);
        }
    }
    // The reader's memory stays that of a few rows: measured in a child process.
    const int grownMiB = test::memoryGrownMiB([] {
        CsvReader reader([](long, CsvReader::Fields) {}, CsvSharing{3, 128 * 1024});
        const std::string blank(1 << 16, '\n');
        for (std::size_t fed = 0; fed < 50u << 20; fed += blank.size()) reader.feed(blank);
        long line = 0;
        bytesFedUntilRefused("a\n", 'x', CsvSharing{3, 128 * 1024}, line);
    });
    EXPECT_LT(grownMiB, 32);
}

// Work that keeps the lines of the rows of its piece, and throws at the row "1500" where told.
class LinesInOrder : public CsvReader::Work {
  public:
    LinesInOrder(std::vector<long>& handedOn, bool throwing)
        : handedOn_(handedOn), throwing_(throwing) {}
    void cut() override { lines_.clear(); }
    void row(long line, CsvReader::Fields fields) override {
        if (throwing_ && fields[0] == "1500") throw std::runtime_error("row 1500 refused");
        lines_.push_back(line);
    }
    void handOn(long firstLine, const std::function<void()>&) override {
        for (long line : lines_) handedOn_.push_back(firstLine + line);
    }

  private:
    std::vector<long>& handedOn_;
    bool throwing_;
    std::vector<long> lines_;
};

TEST(CsvFormat, WorkOnHelpersIsHandedOnInOrderAndWhatItThrowsEndsTheReadingThere) {
    std::string file = "number\n";  // line n holds n
    for (int i = 2; i <= 2000; ++i) file += std::to_string(i) + "\n";
    for (bool throwing : {false, true}) {
        std::vector<long> header, handedOn;
        CsvReader reader([&](long line, CsvReader::Fields) { header.push_back(line); },
                         [&] { return std::make_unique<LinesInOrder>(handedOn, throwing); },
                         CsvSharing{3, 100});
        bool thrown = false;
        try {
            for (std::size_t i = 0; i < file.size(); i += 333) reader.feed(file.substr(i, 333));
            reader.finish();
        } catch (const std::runtime_error& e) {
            thrown = true;
            EXPECT_STREQ(e.what(), "row 1500 refused");
        }
        EXPECT_EQ(thrown, throwing);
        EXPECT_EQ(header, std::vector<long>{1});
        ASSERT_FALSE(handedOn.empty());
        for (std::size_t i = 0; i < handedOn.size(); ++i) ASSERT_EQ(handedOn[i], long(i) + 2);
        if (throwing) {
            // Up to the piece of the row that threw, which is not handed on (pieces of some 100
            // bytes hold some 20 rows).
            EXPECT_LT(handedOn.back(), 1500);
            EXPECT_GT(handedOn.back(), 1450);
        } else {
            EXPECT_EQ(handedOn.back(), 2000);
        }
    }
}

}  // namespace
}  // namespace kartolino::tools
