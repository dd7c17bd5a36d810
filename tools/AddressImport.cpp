#include "tools/AddressImport.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/AddressRecord.h"
#include "tools/AddressFields.h"
#include "tools/CommandLine.h"
#include "tools/CsvFormat.h"
#include "tools/TextEncoding.h"
#include "tools/VCardFormat.h"

namespace kartolino::tools {

namespace {

constexpr std::size_t readChunk = 1 << 16;
constexpr std::size_t copyChunk = 1 << 20;
constexpr auto recordLength = static_cast<std::size_t>(addressRecordLength);

[[noreturn]] void systemFailure(const std::string& what) {
    throw ToolError(exitStatus::failed, what + ": " + std::strerror(errno));
}

void writeFully(int fd, const char* data, std::size_t size, off_t offset) {
    for (std::size_t done = 0; done < size;) {
        ssize_t put = ::pwrite(fd, data + done, size - done, offset + static_cast<off_t>(done));
        if (put < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category());
        }
        done += static_cast<std::size_t>(put);
    }
}

std::size_t readAt(int fd, char* out, std::size_t size, off_t offset) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t got = ::pread(fd, out + done, size - done, offset + static_cast<off_t>(done));
        if (got < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category());
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

void syncData(int fd) {
    while (::fdatasync(fd) != 0) {
        if (errno == EINTR) continue;
        if (errno == EINVAL || errno == EROFS) return;  // a kind of file that is not synced
        throw std::system_error(errno, std::generic_category());
    }
}

// The new records, built before the address file is touched: in a file of the address file's
// folder (so that its disk is the one that must hold them), without a name where the file
// system allows, so that nothing is left behind whatever happens.
class TemporaryRecords {
  public:
    explicit TemporaryRecords(const Files& files) {
        fd_ = ::openat(files.descriptor(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd_ >= 0) return;
        std::string name = ".kartolino-import-XXXXXX";
        std::string path = (files.directory() / name).string();
        fd_ = ::mkstemp(path.data());
        if (fd_ < 0) systemFailure("cannot make a temporary file in " + files.directory().string());
        ::unlink(path.c_str());
    }
    ~TemporaryRecords() { ::close(fd_); }
    TemporaryRecords(const TemporaryRecords&) = delete;
    TemporaryRecords& operator=(const TemporaryRecords&) = delete;

    void add(std::span<const char> record) {
        buffer_.append(record.data(), record.size());
        ++count_;
        if (buffer_.size() >= copyChunk) flush();
    }
    void finish() {
        flush();
        try {
            syncData(fd_);
        } catch (const std::system_error& e) {
            throw ToolError(exitStatus::failed,
                            std::string("cannot write the new records: ") + e.code().message());
        }
    }
    int descriptor() const noexcept { return fd_; }
    std::int64_t count() const noexcept { return count_; }

  private:
    void flush() {
        try {
            writeFully(fd_, buffer_.data(), buffer_.size(), static_cast<off_t>(written_));
        } catch (const std::system_error& e) {
            throw ToolError(exitStatus::failed, std::string("cannot write the new records: ") +
                                                    e.code().message() +
                                                    "; the address file is unchanged");
        }
        written_ += buffer_.size();
        buffer_.clear();
    }

    int fd_ = -1;
    std::string buffer_;
    std::size_t written_ = 0;
    std::int64_t count_ = 0;
};

// Turns the addresses that the input gives into records, and counts and reports what does not
// fit. After the first refusal nothing more is written: the import will not happen.
class RecordCollector {
  public:
    RecordCollector(TemporaryRecords& records, const ImportOptions& options, const Report& report)
        : records_(records), options_(options), report_(report) {}

    // The address of line or card `number` (`kind` says which).
    void add(std::string_view kind, long number, const AddressText& text,
             const std::vector<std::string>& leftOut) {
        problems_.clear();
        storeRecord(text, options_.cut, record_, problems_);
        auto where = [&] { return std::string(kind) + " " + std::to_string(number) + ": "; };
        for (const FieldProblem& p : problems_) problem(where() + describe(p));
        for (const std::string& what : leftOut) {
            problem(where() + what + (options_.cut ? ": left out" : " has no field in an address"));
        }
        if (refusals_ == 0) records_.add(record_);
    }

    std::int64_t refusals() const noexcept { return refusals_; }
    std::int64_t cuts() const noexcept { return cuts_; }

  private:
    void problem(const std::string& message) {
        if (options_.cut) {
            ++cuts_;
            report_(message);
        } else if (++refusals_ <= static_cast<std::int64_t>(options_.problemsShown)) {
            report_(message);
        }
    }

    TemporaryRecords& records_;
    const ImportOptions& options_;
    const Report& report_;
    std::array<char, recordLength> record_{};
    std::vector<FieldProblem> problems_;
    std::int64_t refusals_ = 0, cuts_ = 0;
};

std::string lineName(long line) {
    return "line " + std::to_string(line);
}

// Runs a step of reading the input; a broken input fails the import with where it broke, its
// line or its card.
template <class Step>
void reading(const char* counted, Step step) {
    try {
        step();
    } catch (const InputError& e) {
        throw ToolError(exitStatus::failed,
                        std::string(counted) + " " + std::to_string(e.number) + ": " + e.what());
    }
}

// CSV rows: the first names the columns, every other is an address.
class CsvImport {
  public:
    explicit CsvImport(RecordCollector& collector)
        : collector_(collector),
          reader_([this](long line, std::span<std::string> fields) { row(line, fields); }) {}

    void feed(std::string_view bytes) {
        reading("line", [&] { reader_.feed(bytes); });
    }
    void finish() {
        reading("line", [&] { reader_.finish(); });
    }

    Report onIgnoredColumn;

  private:
    void decode(long line, std::string& text) {
        if (!decoder_.toUtf8(text)) {
            throw ToolError(exitStatus::failed,
                            lineName(line) +
                                ": the text is not valid UTF-8, although the "
                                "lines before were: save the file in one encoding");
        }
    }

    void row(long line, std::span<std::string> fields) {
        if (columns_.empty()) {
            header(line, fields);
            return;
        }
        for (std::string& value : text_) value.clear();
        leftOut_.clear();
        bool empty = true;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].empty()) continue;
            empty = false;
            decode(line, fields[i]);
            if (i < columns_.size() && columns_[i]) {
                std::swap(text_[indexOf(*columns_[i])], fields[i]);  // the reader's no more
            } else if (i >= columns_.size()) {
                leftOut_.push_back("column " + std::to_string(i + 1) + " \"" + fields[i] + "\"");
            }
        }
        // Rows without any value are what spreadsheets leave below their data.
        if (!empty) collector_.add("line", line, text_, leftOut_);
    }

    void header(long line, std::span<std::string> fields) {
        if (reader_.hadByteOrderMark()) decoder_.assumeUtf8();
        std::vector<std::string> ignored;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            std::string heading = fields[i];
            decode(line, heading);
            std::optional<Field> field = fieldOfColumnName(heading);
            for (std::size_t j = 0; field && j < columns_.size(); ++j) {
                if (columns_[j] == field) {
                    throw ToolError(exitStatus::failed,
                                    lineName(line) + ": columns " + std::to_string(j + 1) +
                                        " and " + std::to_string(i + 1) + " both name the field " +
                                        std::string(fieldName(*field)));
                }
            }
            if (!field)
                ignored.push_back("column " + std::to_string(i + 1) + " \"" + heading + "\"");
            columns_.push_back(field);
        }
        if (ignored.size() == columns_.size()) {
            throw ToolError(exitStatus::failed,
                            lineName(line) +
                                ": the first row names no field of an address; it "
                                "needs headings such as firstName,lastName,street "
                                "or Vorname;Nachname;Straße");
        }
        for (const std::string& column : ignored)
            if (onIgnoredColumn) onIgnoredColumn(column + " is not imported");
    }

    RecordCollector& collector_;
    CsvReader reader_;
    TextDecoder decoder_;
    std::vector<std::optional<Field>> columns_;
    AddressText text_;  // of the current row, its strings' room kept from row to row
    std::vector<std::string> leftOut_;
};

class VCardImport {
  public:
    explicit VCardImport(RecordCollector& collector)
        : reader_([&collector](const VCard& card) {
              CardAddress address = addressOfCard(card);
              collector.add("card", card.number, address.text, address.leftOut);
          }) {}

    void feed(std::string_view bytes) {
        reading("card", [&] { reader_.feed(bytes); });
    }
    void finish() {
        reading("card", [&] { reader_.finish(); });
    }

  private:
    VCardReader reader_;
};

// By the input's name, else by its first bytes.
ExchangeFormat formatOf(std::string_view inputName, std::string_view start) {
    const std::string name = lowerCased(inputName);
    for (std::string_view ending : {".vcf", ".vcard"})
        if (name.ends_with(ending)) return ExchangeFormat::vcard;
    for (std::string_view ending : {".csv", ".tsv", ".txt"})
        if (name.ends_with(ending)) return ExchangeFormat::csv;
    if (start.starts_with("\xEF\xBB\xBF")) start.remove_prefix(3);
    start.remove_prefix(std::min(start.find_first_not_of(" \t\r\n"), start.size()));
    return lowerCased(start.substr(0, 11)) == "begin:vcard" ? ExchangeFormat::vcard
                                                            : ExchangeFormat::csv;
}

// Copies `total` bytes from the start of `from` to `to` at `at`: inside the kernel where the
// file system can, else through a buffer.
void copyRecords(int from, int to, std::size_t total, off_t at) {
    std::size_t done = 0;
    while (done < total) {
        loff_t source = static_cast<loff_t>(done), target = at + static_cast<loff_t>(done);
        ssize_t n = ::copy_file_range(from, &source, to, &target, total - done, 0);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)
            break;
        throw std::system_error(errno, std::generic_category());
    }
    std::vector<char> buffer(done < total ? copyChunk : 0);
    while (done < total) {
        std::size_t n = readAt(from, buffer.data(), std::min(copyChunk, total - done),
                               static_cast<off_t>(done));
        if (n == 0) throw std::system_error(EIO, std::generic_category());
        writeFully(to, buffer.data(), n, at + static_cast<off_t>(done));
        done += n;
    }
}

// Appends the temporary file's records at the address file's end (a partial record there is
// replaced, as the program's next record would replace it) and syncs. On a failure the file is
// taken back to its old length and bytes.
void appendRecords(NamedAddressFile& file, RecordFile& locked, const TemporaryRecords& records,
                   bool created) {
    // A second descriptor of the same process shares the lock that the record file holds.
    const int fd = ::openat(file.files().descriptor(), locked.name().c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) systemFailure(locked.name());
    std::unique_ptr<const int, void (*)(const int*)> closing(&fd,
                                                             [](const int* f) { ::close(*f); });

    const auto oldLength = static_cast<off_t>(locked.length());
    const off_t start = oldLength - oldLength % static_cast<off_t>(recordLength);
    std::string tail(static_cast<std::size_t>(oldLength - start), '\0');
    const auto total = static_cast<std::size_t>(records.count()) * recordLength;
    try {
        readAt(fd, tail.data(), tail.size(), start);
        copyRecords(records.descriptor(), fd, total, start);
        syncData(fd);
    } catch (const std::system_error& e) {
        bool restored = ::ftruncate(fd, start) == 0;
        try {
            writeFully(fd, tail.data(), tail.size(), start);
            syncData(fd);
        } catch (const std::system_error&) {
            restored = false;
        }
        if (created && restored) {
            closing.reset();
            file.files().closeAndDeleteIfEmpty(locked);
        }
        throw ToolError(exitStatus::failed,
                        "cannot extend " + locked.name() + ": " + e.code().message() +
                            (restored ? "; the file is as it was"
                                      : "; it could not be taken back to its old length"));
    }
}

}  // namespace

ImportSummary importAddresses(NamedAddressFile& file, int input, std::string_view inputName,
                              const ImportOptions& options, const Report& report) {
    ImportSummary summary;
    // An existing file is locked from the start, so that a running program is found at once
    // and nothing changes it while the input is read.
    const std::string entry = file.existingEntry();
    std::optional<RecordFile> locked;
    if (!entry.empty()) locked.emplace(file.openLocked(entry));

    TemporaryRecords records(file.files());
    RecordCollector collector(records, options, report);
    std::unique_ptr<CsvImport> csv;
    std::unique_ptr<VCardImport> vcard;
    std::vector<char> buffer(readChunk);
    for (bool first = true;; first = false) {
        ssize_t got = ::read(input, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            systemFailure("cannot read " + std::string(inputName));
        }
        std::string_view bytes(buffer.data(), static_cast<std::size_t>(got));
        if (first) {
            if (options.format.value_or(formatOf(inputName, bytes)) == ExchangeFormat::vcard) {
                vcard = std::make_unique<VCardImport>(collector);
            } else {
                csv = std::make_unique<CsvImport>(collector);
                csv->onIgnoredColumn = report;
            }
        }
        if (got == 0) break;
        if (csv) csv->feed(bytes);
        if (vcard) vcard->feed(bytes);
    }
    if (csv) csv->finish();
    if (vcard) vcard->finish();

    const std::string& name = locked ? locked->name() : file.name();
    if (collector.refusals() > 0) {
        if (collector.refusals() > static_cast<std::int64_t>(options.problemsShown)) {
            report("... and " +
                   std::to_string(collector.refusals() -
                                  static_cast<std::int64_t>(options.problemsShown)) +
                   " more");
        }
        throw ToolError(exitStatus::failed,
                        std::to_string(collector.refusals()) +
                            (collector.refusals() == 1 ? " value does" : " values do") +
                            " not fit (--cut cuts them): nothing imported, " + name +
                            " is unchanged");
    }
    summary.cuts = collector.cuts();
    if (records.count() == 0) return summary;
    records.finish();

    if (!locked) {
        locked.emplace(file.openLocked(file.name()));
        summary.created = true;
    }
    summary.recordsBefore = locked->recordCount();
    const std::int64_t tail = locked->length() % addressRecordLength;
    appendRecords(file, *locked, records, summary.created);
    if (tail != 0) {
        report(locked->name() + " ended in " + std::to_string(tail) +
               " bytes that were no whole record; the new records took their place");
    }
    summary.appended = records.count();
    return summary;
}

}  // namespace kartolino::tools
