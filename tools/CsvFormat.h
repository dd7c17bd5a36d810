// Comma-separated values: written as RFC 4180 has them, read as spreadsheets write them (a
// byte-order mark, CR LF, quoted fields with separators, quotes and line breaks, a comma,
// semicolon or tab as the separator, which the header row shows). Parsing is libcsv's.
#pragma once

#include <deque>
#include <functional>
#include <memory>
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
void appendCsvRow(std::string& out, std::span<const std::string_view> fields, char separator);

// At the line of that number.
struct CsvError : InputError {
    using InputError::InputError;
};

// How a CsvReader shares its parsing out, and the longest row it takes.
struct CsvSharing {
    unsigned helpers = 0;                 // threads that parse; none: all on the caller's
    std::size_t pieceBytes = 128 * 1024;  // the least bytes of a piece
    // Bytes of a row's fields and the separators between them (its quotes not counted): a row
    // with more is refused.
    std::size_t longestRow = longestInputRow;
    // Helpers by the processors that the program may use, a few at most.
    static CsvSharing byProcessors() noexcept;
};

// Parsing is shared out: the input is cut into pieces of whole rows (at a line end outside
// quotes, which the count of quotes before it shows), each parsed by its own libcsv parser on
// a helper thread, where the work on its rows is done too; the pieces are then handed on in
// their order on the thread that feeds.
class CsvReader {
  public:
    using Fields = std::span<const std::string_view>;
    // A row with the number of the line it begins on (the first line is 1) and its fields as
    // the file has them (bytes, no byte-order mark), valid until the call returns. Blank lines
    // are no rows.
    using Row = std::function<void(long line, Fields fields)>;

    // What is done with the rows after the first, a piece at a time. One Work serves one
    // piece after another.
    class Work {
      public:
        virtual ~Work() = default;
        // On the feeding thread, as its piece is cut from the input.
        virtual void cut() {}
        // On the thread that parses the piece, its rows in order, their lines counted from 0
        // at the piece's start. What it throws ends the reading when the piece is handed on.
        virtual void row(long line, Fields fields) = 0;
        // On the feeding thread, the pieces in the input's order; the piece begins on line
        // `firstLine`. `again()` parses it once more, on this thread, for its rows to be
        // worked on again. What it throws ends the reading.
        virtual void handOn(long firstLine, const std::function<void()>& again) = 0;
    };
    using MakeWork = std::function<std::unique_ptr<Work>()>;  // called on the feeding thread

    // `header` gets the first row, on the feeding thread, before any other row is parsed.
    CsvReader(Row header, MakeWork makeWork, CsvSharing sharing = CsvSharing::byProcessors());
    // Every row, the first too, on the feeding thread.
    explicit CsvReader(Row row, CsvSharing sharing = CsvSharing::byProcessors());
    ~CsvReader();
    CsvReader(const CsvReader&) = delete;
    CsvReader& operator=(const CsvReader&) = delete;

    // Throw CsvError for a broken file (a quote in the wrong place, a quoted field that the
    // end cuts off, a row longer than sharing.longestRow, UTF-16), and what the header row and
    // the work threw. A row too long is refused as soon as the bytes held show it, so that
    // the memory stays a few times longestRow whatever the input.
    void feed(std::string_view bytes);
    void finish();

    char separator() const noexcept { return separator_; }  // 0 until the header row is read
    bool hadByteOrderMark() const noexcept { return byteOrderMark_; }

  private:
    struct Piece;
    class Parser;
    class Helpers;

    void lookForHeader(bool atEnd);
    void dropBlankLines();
    void start(std::size_t headerBytes, bool last);
    void cutPieces();
    bool rowEnd(std::size_t& end);
    Piece& cut(std::size_t bytes, bool last);
    void share(std::size_t bytes, bool last, bool inLongRow = false);
    std::size_t longestRowInFile() const noexcept;
    void handOnDone(bool all);
    void handOn(Piece& piece);

    Row header_;
    MakeWork makeWork_;
    CsvSharing sharing_;
    bool started_ = false;        // the header row is read
    bool markChecked_ = false;    // for a byte-order mark
    bool headerContent_ = false;  // a byte other than a line end seen before its end
    char separator_ = 0;
    bool byteOrderMark_ = false;
    std::string tooLong_;      // what a row too long is refused with
    std::string rest_;         // the bytes after the last piece, from the start of a row
    std::size_t scanned_ = 0;  // bytes of rest_ looked at for the end of a piece
    bool inQuotes_ = false;    // after an odd number of quotes in them
    long line_ = 1;            // where the next piece to be handed on begins
    std::deque<std::unique_ptr<Piece>> inOrder_;  // cut, not yet handed on
    std::vector<std::unique_ptr<Piece>> spare_;   // handed on, their room kept
    std::unique_ptr<Parser> parser_;              // for the header, and where no helper parses
    std::unique_ptr<Helpers> helpers_;            // stopped before the pieces go
};

}  // namespace kartolino::tools
