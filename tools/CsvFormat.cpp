#include "tools/CsvFormat.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kartolino::tools {

namespace {

constexpr std::string_view utf8Mark = "\xEF\xBB\xBF";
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

void appendCsvRow(std::string& out, std::span<const std::string> fields, char separator) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += separator;
        const std::string& field = fields[i];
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

CsvReader::CsvReader(Row row) : row_(std::move(row)) {}

CsvReader::~CsvReader() {
    if (started_) csv_free(&parser_);
}

void CsvReader::feed(std::string_view bytes) {
    if (started_) {
        parse(bytes);
        return;
    }
    header_ += bytes;
    for (; scanned_ < header_.size(); ++scanned_) {
        char c = header_[scanned_];
        if (c == quote) inQuotes_ = !inQuotes_;
        if (c == '\n' && !inQuotes_) {
            start();
            return;
        }
    }
}

void CsvReader::finish() {
    if (!started_) start();
    if (csv_fini(&parser_, fieldDone, rowDone, this) != 0) {
        throw CsvError(quoteLine_, "a quoted field is not closed before the end of the file");
    }
    if (rowFailure_) std::rethrow_exception(rowFailure_);
}

// The header row is whole (or the input ended): its separator is known, parsing begins.
void CsvReader::start() {
    std::string held = std::move(header_);
    header_.clear();
    std::string_view bytes = held;
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        throw CsvError(1, "the file is in UTF-16: save it as UTF-8 (\"CSV UTF-8\") instead");
    }
    if (bytes.starts_with(utf8Mark)) {
        byteOrderMark_ = true;
        bytes.remove_prefix(utf8Mark.size());
    }
    separator_ = separatorOf(bytes.substr(0, bytes.find('\n')));
    inQuotes_ = false;
    if (csv_init(&parser_, CSV_STRICT | CSV_STRICT_FINI) != 0) throw std::bad_alloc();
    started_ = true;
    csv_set_delim(&parser_, static_cast<unsigned char>(separator_));
    csv_set_space_func(&parser_, noSpace);
    parse(bytes);
}

// Fed a line at a time, so that every row knows the line it began on.
void CsvReader::parse(std::string_view bytes) {
    while (!bytes.empty()) {
        std::size_t end = bytes.find('\n');
        std::size_t size = end == std::string_view::npos ? bytes.size() : end + 1;
        // Where a quoted field was opened, for the message when the end cuts it off.
        for (std::size_t q = bytes.find(quote); q < size; q = bytes.find(quote, q + 1)) {
            inQuotes_ = !inQuotes_;
            if (inQuotes_) quoteLine_ = line_;
        }
        check(csv_parse(&parser_, bytes.data(), size, fieldDone, rowDone, this), size);
        if (end != std::string_view::npos) ++line_;
        bytes.remove_prefix(size);
    }
}

void CsvReader::check(std::size_t parsed, std::size_t size) {
    if (rowFailure_) std::rethrow_exception(rowFailure_);
    if (parsed == size) return;
    if (csv_error(&parser_) == CSV_EPARSE) {
        throw CsvError(line_,
                       "a quote in the middle of a field (a field with quotes must be enclosed "
                       "in quotes, and its own quotes doubled)");
    }
    throw CsvError(line_, csv_strerror(csv_error(&parser_)));
}

void CsvReader::fieldDone(void* data, std::size_t size, void* self) {
    auto* reader = static_cast<CsvReader*>(self);
    const char* text = data ? static_cast<const char*>(data) : "";
    if (reader->used_ == 0) {
        // The field ends on this line; its own line breaks tell where it began.
        reader->rowLine_ = reader->line_ - std::count(text, text + size, '\n');
    }
    if (reader->used_ == reader->fields_.size()) reader->fields_.emplace_back();
    reader->fields_[reader->used_++].assign(text, size);
}

void CsvReader::rowDone(int, void* self) {
    auto* reader = static_cast<CsvReader*>(self);
    std::span<std::string> fields(reader->fields_.data(), reader->used_);
    reader->used_ = 0;
    if (reader->rowFailure_) return;
    try {
        reader->row_(reader->rowLine_, fields);
    } catch (...) {
        reader->rowFailure_ = std::current_exception();
    }
}

}  // namespace kartolino::tools
