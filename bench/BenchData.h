// The address files the benchmarks work on: addresses as people have them (a dozen first and
// last names, streets, post codes, towns, telephone numbers, a customer number as remark), so
// that two neighbouring records differ the way two real ones do. Made in a temporary folder.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/Cp437.h"

namespace kartolino::bench {

// The name typed at the file prompt, and the file it opens.
inline constexpr std::string_view benchName = "bench";
inline constexpr std::string_view benchFileName = "BENCH.ETT";
// The last name of the last record, which no other record has: a search for it goes to the
// end of the file.
inline constexpr std::string_view lastRecordName = "Zuletzt";
// Names that no record has, in any field: one whose first letter no name has, and one that
// begins like three of the last names.
inline constexpr std::array<std::string_view, 2> missingNames = {"Quendolin", "Schmitz"};

inline std::string blankFilled(std::string_view text, std::size_t width) {
    std::string out(text.substr(0, width));
    out.resize(width, ' ');
    return out;
}

// Writes `count` addresses into `records` (code page 437, 295 bytes each) and, when `lines` is
// not empty, the same records one per line into `lines`.
inline void writeAddresses(const std::filesystem::path& records, std::int64_t count,
                           const std::filesystem::path& lines = {}) {
    static constexpr std::array<std::string_view, 12> firstNames = {
        "Anna"_cp,   "Bernd"_cp, "Claudia"_cp, "Dieter"_cp, "Erika"_cp, "Frank"_cp,
        "Gisela"_cp, "Hans"_cp,  "Ingrid"_cp,  "Jürgen"_cp, "Karin"_cp, "Lothar"_cp};
    static constexpr std::array<std::string_view, 12> lastNames = {
        "Müller"_cp, "Schmidt"_cp, "Schneider"_cp, "Fischer"_cp,  "Weber"_cp, "Meyer"_cp,
        "Wagner"_cp, "Becker"_cp,  "Schulz"_cp,    "Hoffmann"_cp, "Koch"_cp,  "Richter"_cp};
    static constexpr std::array<std::string_view, 6> cities = {"Köln"_cp,  "Bonn"_cp,  "Aachen"_cp,
                                                               "Düren"_cp, "Essen"_cp, "Mainz"_cp};
    std::ofstream recordFile(records, std::ios::binary);
    std::ofstream lineFile;
    if (!lines.empty()) lineFile.open(lines, std::ios::binary);
    std::uint64_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return seed >> 33;
    };
    // Written in large pieces, as a copy of the file would be.
    constexpr std::size_t chunk = 4 << 20;
    std::string record, recordBytes, lineBytes;
    for (std::int64_t n = 1; n <= count; ++n) {
        record.clear();
        record += blankFilled(firstNames[next() % firstNames.size()], 15);
        const std::string_view lastName = lastNames[next() % lastNames.size()];
        record += blankFilled(n == count ? lastRecordName : lastName, 15);
        record +=
            blankFilled(std::string("Hauptstraße "_cp) + std::to_string(next() % 200 + 1), 30);
        record += blankFilled(std::to_string(1000 + next() % 9000), 4);
        record += blankFilled(cities[next() % cities.size()], 15);
        record += blankFilled("0221 " + std::to_string(next() % 1000000), 12);
        record += blankFilled("", 12);
        record += blankFilled("0221 " + std::to_string(next() % 1000000), 12);
        record += blankFilled("Kunde Nr. " + std::to_string(n), 60);
        record += blankFilled("", 60);
        record += blankFilled("", 60);
        recordBytes += record;
        if (lineFile.is_open()) lineBytes += record + '\n';
        if (recordBytes.size() >= chunk || n == count) {
            recordFile.write(recordBytes.data(), static_cast<std::streamsize>(recordBytes.size()));
            lineFile.write(lineBytes.data(), static_cast<std::streamsize>(lineBytes.size()));
            recordBytes.clear();
            lineBytes.clear();
        }
    }
}

// A new empty folder below `parent` (the system's temporary folder by default); the caller
// removes it.
inline std::filesystem::path makeTemporaryDirectory(
    std::string_view prefix,
    const std::filesystem::path& parent = std::filesystem::temp_directory_path()) {
    std::string pattern = (parent / (std::string(prefix) + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::exit(2);
    }
    return pattern;
}

}  // namespace kartolino::bench
