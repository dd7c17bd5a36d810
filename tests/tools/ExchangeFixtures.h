// The small exports of other contact programs in fixtures/exchange, read as the import reads
// them: CSV rows through the CSV reader with their text decoded, vCards through the vCard
// reader after the joining of quoted-printable soft line breaks and the skipping of BASE64
// lines that the reader does with VCardEncoding.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/CsvFormat.h"
#include "tools/TextEncoding.h"
#include "tools/VCardEncoding.h"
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

// The physical lines of a vCard file joined as quoted-printable soft line breaks say, BASE64
// lines left out, each line ended with CR LF again.
inline std::string joinedLines(const std::string& bytes) {
    std::string out, logical;
    bool any = false;
    auto flush = [&] {
        if (any) out += logical + "\r\n";
        logical.clear();
        any = false;
    };
    for (std::size_t start = 0; start < bytes.size();) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string_view line = std::string_view(bytes).substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        start = end + 1;
        if (any && continuesQuotedPrintable(logical, line)) {
            appendQuotedPrintableLine(logical, line);
        } else if (any && continuesBase64(logical, line)) {
            continue;
        } else {
            flush();
            logical.assign(line);
            any = true;
        }
    }
    flush();
    return out;
}

inline std::vector<VCard> readCards(const std::string& bytes) {
    std::vector<VCard> cards;
    VCardReader reader([&](const VCard& card) { cards.push_back(card); });
    reader.feed(joinedLines(bytes));
    reader.finish();
    return cards;
}

}  // namespace kartolino::tools::test
