// The small exports of other contact programs in fixtures/exchange, read as the import reads
// them: CSV rows through the CSV reader with their text decoded, vCards through the vCard
// reader.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/CsvFormat.h"
#include "tools/TextEncoding.h"
#include "tools/VCardFormat.h"

namespace kartolino::tools::test {

inline std::string fixture(const std::string& name) {
    const std::filesystem::path path =
        std::filesystem::path(__FILE__).parent_path() / "fixtures" / "exchange" / name;
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct CsvTable {
    std::vector<std::string> headings;
    std::vector<std::vector<std::string>> rows;  // UTF-8
};

inline CsvTable readCsv(const std::string& bytes) {
    CsvTable table;
    TextDecoder decoder;
    std::string room;
    CsvReader reader(
        [&](long, CsvReader::Fields fields) {
            std::vector<std::string> row;
            for (std::string_view field : fields) {
                std::string_view text = field;
                EXPECT_TRUE(decoder.decode(text, room)) << field;
                row.emplace_back(text);
            }
            if (table.headings.empty())
                table.headings = std::move(row);
            else
                table.rows.push_back(std::move(row));
        },
        CsvSharing{});
    reader.feed(bytes);
    reader.finish();
    return table;
}

inline std::vector<VCard> readCards(const std::string& bytes) {
    std::vector<VCard> cards;
    VCardReader reader([&](const VCard& card) { cards.push_back(card); });
    reader.feed(bytes);
    reader.finish();
    return cards;
}

}  // namespace kartolino::tools::test
