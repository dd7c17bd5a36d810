#include "tools/CsvFormat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
            try {
                readCsv(c.bytes, 0, sharing);
                ADD_FAILURE() << "accepted: " << c.bytes;
            } catch (const CsvError& e) {
                EXPECT_EQ(e.number, c.line) << c.bytes << " " << sharing.helpers << " helpers";
                EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << e.what();
            }
        }
    }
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
