#include "tools/CsvFormat.h"

#include <csv.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "tools/Translation.h"

namespace kartolino::tools {

namespace {

constexpr std::string_view utf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view utf16Marks[] = {"\xFF\xFE", "\xFE\xFF"};  // little and big end first

// Whether `start` may yet become one of the byte-order marks.
bool beginsAMark(std::string_view start) noexcept {
    auto begins = [&](std::string_view mark) {
        return start.size() < mark.size() && mark.starts_with(start);
    };
    return begins(utf8Mark) || std::any_of(std::begin(utf16Marks), std::end(utf16Marks), begins);
}
constexpr char quote = '"';

// No character counts as padding: blanks at a field's edges are part of it (RFC 4180).
int noSpace(unsigned char) {
    return 0;
}

// The separator of the header row: of comma, semicolon and tab the most frequent outside
// quotes; a comma where there is none.
char separatorOf(std::string_view header) {
    constexpr std::array<char, 3> candidates = {',', ';', '\t'};
    std::array<long, 3> counts{};
    bool inQuotes = false;
    for (char c : header) {
        if (c == quote) inQuotes = !inQuotes;
        if (inQuotes) continue;
        for (std::size_t i = 0; i < candidates.size(); ++i)
            if (c == candidates[i]) ++counts[i];
    }
    auto most = std::max_element(counts.begin(), counts.end());
    return *most == 0 ? ',' : candidates[static_cast<std::size_t>(most - counts.begin())];
}

}  // namespace

namespace {

template <class Text>
void appendRow(std::string& out, std::span<const Text> fields, char separator) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += separator;
        const std::string_view field = fields[i];
        if (std::none_of(field.begin(), field.end(), [separator](char c) {
                return c == separator || c == quote || c == '\r' || c == '\n';
            })) {
            out += field;
            continue;
        }
        out += quote;
        for (char c : field) {
            if (c == quote) out += quote;
            out += c;
        }
        out += quote;
    }
    out += "\r\n";
}

}  // namespace

void appendCsvRow(std::string& out, std::span<const std::string> fields, char separator) {
    appendRow(out, fields, separator);
}

void appendCsvRow(std::string& out, std::span<const std::string_view> fields, char separator) {
    appendRow(out, fields, separator);
}

CsvSharing CsvSharing::byProcessors() noexcept {
    constexpr unsigned mostHelpers = 4;  // enough to keep pace with the rest of an import
    cpu_set_t set;
    CPU_ZERO(&set);
    int processors = ::sched_getaffinity(0, sizeof set, &set) == 0
                         ? CPU_COUNT(&set)
                         : static_cast<int>(std::thread::hardware_concurrency());
    CsvSharing sharing;
    sharing.helpers = std::min(mostHelpers, static_cast<unsigned>(std::max(processors - 1, 0)));
    return sharing;
}

// Whole rows of the input, and how parsing them went.
struct CsvReader::Piece {
    std::string bytes;       // begins at the start of a row, outside quotes
    bool last = false;       // the end of the input: an unfinished row is finished or refused
    bool inLongRow = false;  // ends inside a row longer than any taken: it is refused
    std::unique_ptr<Work> work;
    long lines = 0;  // line feeds in the piece
    struct Error {
        long line;  // in the piece, from 0
        std::string what;
    };
    std::optional<Error> error;  // the rows before it were worked on
    std::exception_ptr failure;  // what the work threw (or no memory): no row after it
    bool done = false;           // parsed; guarded by the helpers' lock where they parse
};

// One libcsv parser, used for one piece after another. Each row goes to the piece's work as
// soon as it is whole.
class CsvReader::Parser {
  public:
    // `tooLong` is the text for a row longer than `longestRow`.
    Parser(char separator, std::size_t longestRow, const std::string& tooLong) noexcept
        : separator_(separator), longestRow_(longestRow), tooLong_(tooLong) {
        init();
    }
    ~Parser() { csv_free(&parser_); }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    void parse(Piece& piece) noexcept {
        restart();  // each piece on its own, beginning at the start of a row
        piece.lines = 0;
        piece.error.reset();
        piece.failure = nullptr;
        piece_ = &piece;
        line_ = 0;
        rowBytes_.clear();
        rowEnds_.clear();
        const std::string& bytes = piece.bytes;
        std::size_t parsed =
            csv_parse(&parser_, bytes.data(), bytes.size(), fieldDone, rowDone, this);
        if (stopped()) {
            // at a row too long, or at what the work threw
        } else if (parsed != bytes.size()) {
            refuse(std::count(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(parsed),
                              '\n'),
                   csv_error(&parser_) == CSV_EPARSE
                       ? _("a quote in the middle of a field (a field with quotes must be "
                           "enclosed in quotes, and its own quotes doubled)")
                       : csv_strerror(csv_error(&parser_)));
        } else if (piece.inLongRow) {
            refuse(rowEnds_.empty() ? line_ : rowLine_, tooLong_.c_str());
        } else if (piece.last && csv_fini(&parser_, fieldDone, rowDone, this) != 0 && !stopped()) {
            refuse(lineOfOpenQuote(bytes),
                   _("a quoted field is not closed before the end of the file"));
        }
        piece.lines = line_;
    }

  private:
    // libcsv's own allocation waits for the first bytes: this cannot fail.
    void init() noexcept {
        csv_init(&parser_, CSV_STRICT | CSV_STRICT_FINI | CSV_REPALL_NL);
        csv_set_delim(&parser_, static_cast<unsigned char>(separator_));
        csv_set_space_func(&parser_, noSpace);
        // libcsv grows a field's room by this much at a time: a long field (up to the longest
        // row, or three times that where a row too long is cut off) takes a few hundred steps,
        // not tens of thousands.
        csv_set_blk_size(&parser_, 16 * 1024);
    }
    void restart() noexcept {
        csv_free(&parser_);
        init();
    }

    // The rows after a refusal or a throw are not worked on.
    bool stopped() const noexcept { return piece_->error || piece_->failure; }

    void refuse(long line, const char* what) noexcept {
        try {
            piece_->error = Piece::Error{line, what};
        } catch (...) {
            piece_->failure = std::current_exception();
        }
    }

    // Pre: `bytes` begins outside quotes and ends inside a quoted field.
    static long lineOfOpenQuote(std::string_view bytes) noexcept {
        long line = 0, opened = 0;
        bool inQuotes = false;
        for (char c : bytes) {
            if (c == quote) {
                inQuotes = !inQuotes;
                if (inQuotes) opened = line;
            } else if (c == '\n') {
                ++line;
            }
        }
        return opened;
    }

    // Only a quoted field holds a line feed: most fields take one look.
    static long lineFeedsIn(const char* text, std::size_t size) noexcept {
        long count = 0;
        for (const char* end = text + size;
             (text = static_cast<const char*>(std::memchr(text, '\n', end - text))) != nullptr;
             ++text) {
            ++count;
        }
        return count;
    }

    // libcsv's callbacks: C code calls them, so nothing is thrown through it.
    static void fieldDone(void* data, std::size_t size, void* self) noexcept {
        auto* parser = static_cast<Parser*>(self);
        if (parser->stopped()) return;
        const char* text = data ? static_cast<const char*>(data) : "";
        if (parser->rowEnds_.empty()) parser->rowLine_ = parser->line_;
        // The row's fields so far and a separator after each.
        if (parser->rowBytes_.size() + parser->rowEnds_.size() + size > parser->longestRow_) {
            parser->refuse(parser->rowLine_, parser->tooLong_.c_str());
            return;
        }
        parser->line_ += lineFeedsIn(text, size);
        try {
            parser->rowBytes_.append(text, size);
            parser->rowEnds_.push_back(parser->rowBytes_.size());
        } catch (...) {
            parser->piece_->failure = std::current_exception();
        }
    }

    // With CSV_REPALL_NL every line end outside quotes comes here, with no fields where it
    // ends no row (a blank line, the LF of a CR LF): so the lines are counted.
    static void rowDone(int terminator, void* self) noexcept {
        auto* parser = static_cast<Parser*>(self);
        Piece& piece = *parser->piece_;
        if (terminator == '\n') ++parser->line_;
        if (parser->rowEnds_.empty() || parser->stopped()) return;
        try {
            parser->fields_.clear();
            std::size_t start = 0;
            for (std::size_t end : parser->rowEnds_) {
                parser->fields_.emplace_back(parser->rowBytes_.data() + start, end - start);
                start = end;
            }
            piece.work->row(parser->rowLine_, parser->fields_);
        } catch (...) {
            piece.failure = std::current_exception();
        }
        parser->rowBytes_.clear();
        parser->rowEnds_.clear();
    }

    char separator_;
    std::size_t longestRow_;
    const std::string& tooLong_;
    csv_parser parser_{};
    Piece* piece_ = nullptr;
    long line_ = 0;                         // line feeds so far in the piece
    long rowLine_ = 0;                      // where the current row began
    std::string rowBytes_;                  // the current row's fields, one after the other
    std::vector<std::size_t> rowEnds_;      // where each ends in rowBytes_
    std::vector<std::string_view> fields_;  // the row, as it is handed to the work
};

// Threads that parse the pieces, and do their work, in the order they come.
class CsvReader::Helpers {
  public:
    Helpers(unsigned count, char separator, std::size_t longestRow, const std::string& tooLong) {
        for (unsigned i = 0; i < count; ++i) {
            try {
                threads_.emplace_back(
                    [=, this, &tooLong] { work(separator, longestRow, tooLong); });
            } catch (const std::system_error&) {
                break;  // the ones that started do the work
            }
        }
    }
    ~Helpers() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& thread : threads_) thread.join();
    }
    Helpers(const Helpers&) = delete;
    Helpers& operator=(const Helpers&) = delete;

    std::size_t count() const noexcept { return threads_.size(); }

    void parseLater(Piece& piece) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            waiting_.push_back(&piece);
        }
        wake_.notify_one();
    }
    bool isDone(const Piece& piece) {
        std::lock_guard<std::mutex> lock(mutex_);
        return piece.done;
    }
    void waitFor(const Piece& piece) {
        std::unique_lock<std::mutex> lock(mutex_);
        parsed_.wait(lock, [&] { return piece.done; });
    }

  private:
    void work(char separator, std::size_t longestRow, const std::string& tooLong) noexcept {
        Parser parser(separator, longestRow, tooLong);
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
            if (stopping_) return;
            Piece* piece = waiting_.front();
            waiting_.pop_front();
            lock.unlock();
            parser.parse(*piece);
            lock.lock();
            piece->done = true;
            parsed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, parsed_;
    std::deque<Piece*> waiting_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

namespace {

// The rows of each piece, kept until they are handed to one callback in order.
class RowsInOrder : public CsvReader::Work {
  public:
    explicit RowsInOrder(const CsvReader::Row& row) : row_(row) {}
    void cut() override {
        bytes_.clear();
        rows_.clear();
    }
    void row(long line, CsvReader::Fields fields) override {
        rows_.push_back({line, {}});
        for (std::string_view field : fields) {
            bytes_.append(field);
            rows_.back().ends.push_back(bytes_.size());
        }
    }
    void handOn(long firstLine, const std::function<void()>&) override {
        std::vector<std::string_view> fields;
        std::size_t start = 0;
        for (const Kept& kept : rows_) {
            fields.clear();
            for (std::size_t end : kept.ends) {
                fields.emplace_back(bytes_.data() + start, end - start);
                start = end;
            }
            row_(firstLine + kept.line, fields);
        }
    }

  private:
    struct Kept {
        long line;
        std::vector<std::size_t> ends;  // of its fields in bytes_
    };
    const CsvReader::Row& row_;
    std::string bytes_;
    std::vector<Kept> rows_;
};

}  // namespace

CsvReader::CsvReader(Row header, MakeWork makeWork, CsvSharing sharing)
    : header_(std::move(header)),
      makeWork_(std::move(makeWork)),
      sharing_(sharing),
      tooLong_(formatted(_("a row longer than %s, far more than an address holds"),
                         sizeText(sharing_.longestRow).c_str())) {
    sharing_.pieceBytes = std::max<std::size_t>(sharing_.pieceBytes, 1);
}

CsvReader::CsvReader(Row row, CsvSharing sharing) : CsvReader(std::move(row), nullptr, sharing) {
    makeWork_ = [this] { return std::make_unique<RowsInOrder>(header_); };
}

CsvReader::~CsvReader() {
    helpers_.reset();  // before the pieces that they may be working on
}

void CsvReader::feed(std::string_view bytes) {
    rest_.append(bytes);
    if (!started_) {
        lookForHeader(false);
        return;
    }
    cutPieces();
    handOnDone(false);
}

void CsvReader::finish() {
    if (!started_) lookForHeader(true);
    if (!started_) return;  // an input of blank lines only, or none
    share(rest_.size(), true);
    handOnDone(true);
}

// The start of the input: its byte-order mark, then the end of the header row (the first line
// end outside quotes after something other than line ends).
void CsvReader::lookForHeader(bool atEnd) {
    if (!markChecked_) {
        if (!atEnd && beginsAMark(rest_)) return;
        markChecked_ = true;
        if (std::any_of(std::begin(utf16Marks), std::end(utf16Marks),
                        [&](std::string_view mark) { return rest_.starts_with(mark); })) {
            throw CsvError(1, _("the file is in UTF-16: save it as UTF-8 (\"CSV UTF-8\") instead"));
        }
        if (rest_.starts_with(utf8Mark)) {
            byteOrderMark_ = true;
            rest_.erase(0, utf8Mark.size());
        }
    }
    for (; scanned_ < rest_.size(); ++scanned_) {
        const char c = rest_[scanned_];
        if (c == quote) {
            inQuotes_ = !inQuotes_;
        } else if ((c == '\n' || c == '\r') && !inQuotes_) {
            if (headerContent_) {
                start(scanned_ + 1, false);
                return;
            }
            continue;
        }
        if (!headerContent_) dropBlankLines();
        headerContent_ = true;
    }
    if (!headerContent_) dropBlankLines();
    if (atEnd && headerContent_) {
        start(rest_.size(), true);
    } else if (rest_.size() > longestRowInFile()) {
        throw CsvError(line_, tooLong_);
    }
}

// The blank lines before the header row, rest_[0, scanned_), are counted and dropped: however
// many there are, they take no room.
void CsvReader::dropBlankLines() {
    line_ += std::count(rest_.begin(), rest_.begin() + static_cast<std::ptrdiff_t>(scanned_), '\n');
    rest_.erase(0, scanned_);
    scanned_ = 0;
}

// A row whose fields and separators hold at most longestRow bytes takes at most three times as
// many in the file: a field is at most twice as long in quotes (each of its quotes doubled) and
// two enclosing quotes longer, and an empty field is one byte (its separator) or three ("",).
// A row longer than this in the file is too long whatever it holds.
std::size_t CsvReader::longestRowInFile() const noexcept {
    return 3 * sharing_.longestRow + 2;
}

// The header row is whole (or the input ended): its separator is known, it is handed on on
// this thread, and the pieces after it may be shared out.
void CsvReader::start(std::size_t headerBytes, bool last) {
    separator_ = separatorOf(std::string_view(rest_.data(), headerBytes));
    started_ = true;
    parser_ = std::make_unique<Parser>(separator_, sharing_.longestRow, tooLong_);
    Piece& piece = cut(headerBytes, last);
    piece.work = std::make_unique<RowsInOrder>(header_);
    parser_->parse(piece);
    handOn(piece);
    inOrder_.pop_back();  // its work goes with it: the other pieces' work is made anew
    if (!last) cutPieces();
    handOnDone(false);
}

// Cuts what is held into pieces of whole rows, each ending at the first row end after
// pieceBytes, as long as there are enough bytes. The pieces of one feed are all cut before any
// is handed on.
void CsvReader::cutPieces() {
    while (rest_.size() >= sharing_.pieceBytes) {
        // Only the parity of the quotes before matters: a byte-wide parity, which the compiler
        // takes many bytes at a time.
        std::uint8_t quotes = 0;
        const char* bytes = rest_.data();
        const std::size_t least = sharing_.pieceBytes - 1;
        for (std::size_t i = scanned_; i < least; ++i)
            quotes ^= static_cast<std::uint8_t>(bytes[i] == quote);
        inQuotes_ ^= (quotes & 1) != 0;
        scanned_ = std::max(scanned_, least);
        std::size_t end = 0;
        if (!rowEnd(end)) {
            // The row that holds byte `least` goes on past what is held: so long, it is
            // refused, after the rows before it.
            if (rest_.size() - least > longestRowInFile()) {
                share(rest_.size(), false, true);
                handOnDone(true);  // throws
            }
            return;
        }
        share(end, false);
    }
}

// Pre: inQuotes_ tells whether rest_[0, scanned_) holds an odd number of quotes. Looks on from
// scanned_ for the end of a row: a line end (LF, or CR) after an even number of quotes, as
// libcsv refuses a quote anywhere but around a field, and a doubled one inside. `end` is after
// it; false where what is held has none.
bool CsvReader::rowEnd(std::size_t& end) {
    for (; scanned_ < rest_.size(); ++scanned_) {
        const char c = rest_[scanned_];
        if (c == quote) {
            inQuotes_ = !inQuotes_;
        } else if ((c == '\n' || c == '\r') && !inQuotes_) {
            end = scanned_ + 1;
            return true;
        }
    }
    return false;
}

// The first `bytes` of rest_ as the next piece in order.
CsvReader::Piece& CsvReader::cut(std::size_t bytes, bool last) {
    std::unique_ptr<Piece> piece;
    if (spare_.empty()) {
        piece = std::make_unique<Piece>();
    } else {
        piece = std::move(spare_.back());
        spare_.pop_back();
    }
    // The piece takes rest_'s buffer; rest_ keeps what comes after it.
    piece->bytes.swap(rest_);
    rest_.assign(piece->bytes, bytes);
    piece->bytes.resize(bytes);
    scanned_ = 0;  // rest_ begins a row, outside quotes
    inQuotes_ = false;
    piece->last = last;
    piece->inLongRow = false;
    piece->done = false;
    Piece& made = *piece;
    inOrder_.push_back(std::move(piece));
    return made;
}

// Cuts a piece of rows after the header and has it parsed and worked on, here or by a helper.
void CsvReader::share(std::size_t bytes, bool last, bool inLongRow) {
    Piece& piece = cut(bytes, last);
    piece.inLongRow = inLongRow;
    if (!piece.work) piece.work = makeWork_();
    piece.work->cut();
    if (!last && !helpers_ && sharing_.helpers > 0) {
        helpers_ =
            std::make_unique<Helpers>(sharing_.helpers, separator_, sharing_.longestRow, tooLong_);
        if (helpers_->count() == 0) {
            helpers_.reset();
            sharing_.helpers = 0;
        }
    }
    if (helpers_) {
        helpers_->parseLater(piece);
    } else {
        parser_->parse(piece);
        piece.done = true;
    }
}

// Hands on the pieces that are done, in order; with `all`, or when too many pieces wait, it
// waits for them.
void CsvReader::handOnDone(bool all) {
    const std::size_t mostWaiting = 2 * sharing_.helpers + 1;
    while (!inOrder_.empty()) {
        const Piece& front = *inOrder_.front();
        if (helpers_) {
            if (all || inOrder_.size() > mostWaiting)
                helpers_->waitFor(front);
            else if (!helpers_->isDone(front))
                return;
        }
        std::unique_ptr<Piece> piece = std::move(inOrder_.front());
        inOrder_.pop_front();
        spare_.push_back(std::move(piece));
        handOn(*spare_.back());
    }
}

void CsvReader::handOn(Piece& piece) {
    if (piece.failure) std::rethrow_exception(piece.failure);
    piece.work->handOn(line_, [&] {
        parser_->parse(piece);
        if (piece.failure) std::rethrow_exception(piece.failure);
    });
    if (piece.error) throw CsvError(line_ + piece.error->line, piece.error->what);
    line_ += piece.lines;
}

}  // namespace kartolino::tools
