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

// Fed in pieces of `piece` bytes, or whole.
Read readCsv(const std::string& bytes, std::size_t piece = 0) {
    Read read{};
    CsvReader reader([&](long line, std::span<std::string> fields) {
        read.rows.emplace_back(line, std::vector<std::string>(fields.begin(), fields.end()));
    });
    if (piece == 0) piece = bytes.size() + 1;
    for (std::size_t i = 0; i < bytes.size(); i += piece) reader.feed(bytes.substr(i, piece));
    reader.finish();
    read.separator = reader.separator();
    read.byteOrderMark = reader.hadByteOrderMark();
    return read;
}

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
        {"\xFF\xFE"
         "a\0,\0b\0"s,
         1, "UTF-16"},
    };
    for (const Case& c : cases) {
        try {
            readCsv(c.bytes);
            ADD_FAILURE() << "accepted: " << c.bytes;
        } catch (const CsvError& e) {
            EXPECT_EQ(e.number, c.line) << c.bytes;
            EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace kartolino::tools
