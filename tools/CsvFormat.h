// Comma-separated values: written as RFC 4180 has them, read as spreadsheets write them (a
// byte-order mark, CR LF, quoted fields with separators, quotes and line breaks, a comma,
// semicolon or tab as the separator, which the header row shows). Parsing is libcsv's.
#pragma once

#include <csv.h>

#include <exception>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tools/TextEncoding.h"

namespace kartolino::tools {

// One row: a field holding the separator, a quote, CR or LF is quoted, its quotes doubled;
// the row ends with CR LF.
void appendCsvRow(std::string& out, std::span<const std::string> fields, char separator);

// At the line of that number.
struct CsvError : InputError {
    using InputError::InputError;
};

class CsvReader {
  public:
    // Each row with the number of the line it starts on (the first line is 1) and its fields
    // as the file has them (bytes, no byte-order mark). Blank lines are no rows.
    using Row = std::function<void(long line, std::span<std::string> fields)>;
    explicit CsvReader(Row row);
    ~CsvReader();
    CsvReader(const CsvReader&) = delete;
    CsvReader& operator=(const CsvReader&) = delete;

    // Throw CsvError for a broken file (a quote in the wrong place, a quoted field that the
    // end cuts off, UTF-16), and what the row callback threw.
    void feed(std::string_view bytes);
    void finish();

    char separator() const noexcept { return separator_; }  // 0 until the header row is read
    bool hadByteOrderMark() const noexcept { return byteOrderMark_; }

  private:
    void start();
    void parse(std::string_view bytes);
    void check(std::size_t parsed, std::size_t size);
    static void fieldDone(void* data, std::size_t size, void* self);
    static void rowDone(int terminator, void* self);

    Row row_;
    csv_parser parser_{};
    bool started_ = false;
    std::string header_;  // the bytes up to the end of the header row, held until it is whole
    std::size_t scanned_ = 0;
    bool inQuotes_ = false;  // between quotes: scanning the header, then the parsed bytes
    char separator_ = 0;
    bool byteOrderMark_ = false;
    long line_ = 1;       // of the bytes being parsed
    long rowLine_ = 1;    // where the current row began
    long quoteLine_ = 1;  // where the last quoted field began
    std::vector<std::string> fields_;
    std::size_t used_ = 0;
    std::exception_ptr rowFailure_;  // never thrown through libcsv's C code
};

}  // namespace kartolino::tools
