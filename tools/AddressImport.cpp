#include "tools/AddressImport.h"

#include <fcntl.h>
#include <linux/falloc.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/AddressRecord.h"
#include "tools/AddressFields.h"
#include "tools/CommandLine.h"
#include "tools/CsvFormat.h"
#include "tools/TextEncoding.h"
#include "tools/VCardFormat.h"

namespace kartolino::tools {

namespace {

constexpr std::size_t readChunk = 1 << 18;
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
    explicit TemporaryRecords(const Files& files) : buffer_(new char[copyChunk]) {
        // The mode that a new address file is made with, for when it becomes one.
        fd_ = ::openat(files.descriptor(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        unnamed_ = fd_ >= 0;
        if (unnamed_) return;
        std::string name = ".kartolino-import-XXXXXX";
        std::string path = (files.directory() / name).string();
        fd_ = ::mkstemp(path.data());
        if (fd_ < 0) systemFailure("cannot make a temporary file in " + files.directory().string());
        ::unlink(path.c_str());
    }
    ~TemporaryRecords() { ::close(fd_); }
    TemporaryRecords(const TemporaryRecords&) = delete;
    TemporaryRecords& operator=(const TemporaryRecords&) = delete;

    // Room for the next record, at the end of what is written next.
    std::span<char> next() {
        if (used_ + recordLength > copyChunk) flush();
        return {buffer_.get() + used_, recordLength};
    }
    void keep() noexcept {  // the record in next()'s room stands
        used_ += recordLength;
        ++count_;
    }
    // Records built elsewhere, written as they are.
    void add(std::string_view records) {
        flush();
        write(records.data(), records.size());
        count_ += static_cast<std::int64_t>(records.size() / recordLength);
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

    // Pre: finish() is done. Gives the file the name `name` in `files`, where no file has it,
    // locked as the program locks an address file: a new address file without copying a
    // record. False where the name is taken meanwhile or the file system cannot do it.
    bool becomeFile(const Files& files, const std::string& name) {
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (!unnamed_ || ::fcntl(fd_, F_SETLK, &lock) != 0) return false;
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        if (::linkat(AT_FDCWD, self.c_str(), files.descriptor(), name.c_str(), AT_SYMLINK_FOLLOW) !=
            0) {
            lock.l_type = F_UNLCK;
            ::fcntl(fd_, F_SETLK, &lock);
            return false;
        }
        // The name reaches the disk, and with it the records, which are there already.
        ::fsync(fd_);
        ::fsync(files.descriptor());
        return true;
    }

  private:
    void flush() {
        write(buffer_.get(), used_);
        used_ = 0;
    }
    void write(const char* bytes, std::size_t size) {
        try {
            writeFully(fd_, bytes, size, static_cast<off_t>(written_));
        } catch (const std::system_error& e) {
            throw ToolError(exitStatus::failed, std::string("cannot write the new records: ") +
                                                    e.code().message() +
                                                    "; the address file is unchanged");
        }
        // Its way to the disk begins now, so that the sync at the end has little left to do.
        ::sync_file_range(fd_, static_cast<off_t>(written_), static_cast<off_t>(size),
                          SYNC_FILE_RANGE_WRITE);
        written_ += size;
    }

    int fd_ = -1;
    bool unnamed_ = false;            // made with O_TMPFILE
    std::unique_ptr<char[]> buffer_;  // copyChunk bytes, written when full
    std::size_t used_ = 0;
    std::size_t written_ = 0;
    std::int64_t count_ = 0;
};

// What did not fit in a record, for the record's line or card.
struct RecordProblems {
    long number;  // of the line or card
    std::vector<FieldProblem> fields;
    std::vector<std::string> leftOut;  // what the address holds that no field takes
};

// Turns the addresses that the input gives into records, and counts and reports what does not
// fit. After the first refusal nothing more is written: the import will not happen.
class RecordCollector {
  public:
    RecordCollector(TemporaryRecords& records, const ImportOptions& options, const Report& report)
        : records_(records), options_(options), report_(report) {}

    // The address of line or card `number` (`kind` says which).
    void add(std::string_view kind, long number, const AddressValues& values,
             const std::vector<std::string>& leftOut) {
        problems_.fields.clear();
        storeRecord(values, options_.cut, records_.next(), problems_.fields);
        problems_.number = number;
        problems_.leftOut = leftOut;
        report(kind, problems_);
        if (refusals_ == 0) records_.keep();
    }

    // Records made elsewhere (recordLength bytes each), in the input's order, and what did not
    // fit in them; `numberBase` is added to their numbers.
    void add(std::string_view kind, std::string_view records,
             std::span<const RecordProblems> problems, long numberBase) {
        for (RecordProblems p : problems) {
            p.number += numberBase;
            report(kind, p);
        }
        if (refusals_ == 0) records_.add(records);
    }

    std::int64_t refusals() const noexcept { return refusals_; }
    std::int64_t cuts() const noexcept { return cuts_; }

  private:
    void report(std::string_view kind, const RecordProblems& p) {
        if (p.fields.empty() && p.leftOut.empty()) return;
        const std::string where = std::string(kind) + " " + std::to_string(p.number) + ": ";
        for (const FieldProblem& field : p.fields) problem(where + describe(field));
        for (const std::string& what : p.leftOut) {
            problem(where + what + (options_.cut ? ": left out" : " has no field in an address"));
        }
    }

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
    RecordProblems problems_{};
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

// CSV rows: the first names the columns, every other is an address. The addresses are made
// into records on the threads that parse them, a piece of the input at a time, and collected
// in the input's order.
class CsvImport {
  public:
    CsvImport(RecordCollector& collector, const ImportOptions& options)
        : collector_(collector),
          cut_(options.cut),
          reader_([this](long line, CsvReader::Fields fields) { header(line, fields); },
                  [this] { return std::make_unique<PieceWork>(*this); }, options.csvSharing) {}

    void feed(std::string_view bytes) {
        reading("line", [&] { reader_.feed(bytes); });
    }
    void finish() {
        reading("line", [&] { reader_.finish(); });
    }

    Report onIgnoredColumn;

  private:
    // The records that the rows of one piece make, with the encoding that was known when it
    // was cut; where an earlier piece decided it otherwise meanwhile (and it mattered), they
    // are made again in order.
    class PieceWork : public CsvReader::Work {
      public:
        explicit PieceWork(CsvImport& import) : import_(import) {}

        void cut() override {
            decoder_ = import_.decoder_;
            start_ = decoder_.encoding();
            clear();
        }
        void row(long line, CsvReader::Fields fields) override {
            if (!failure_) import_.makeRecord(line, fields, *this);
        }
        void handOn(long firstLine, const std::function<void()>& again) override {
            if (beyondAscii_ && import_.decoder_.encoding() != start_) {
                decoder_ = import_.decoder_;
                clear();
                again();
            }
            if (beyondAscii_) import_.decoder_ = decoder_;
            import_.collector_.add("line", records_, problems_, firstLine);
            if (failure_) {
                throw ToolError(exitStatus::failed,
                                lineName(firstLine + failure_->line) + ": " + failure_->what);
            }
        }

      private:
        friend class CsvImport;
        void clear() noexcept {
            records_.clear();
            problems_.clear();
            failure_.reset();
            beyondAscii_ = false;
        }

        CsvImport& import_;
        TextDecoder decoder_;
        TextDecoder::Encoding start_ = TextDecoder::Encoding::undecided;  // decoder_'s at the cut
        std::string records_;  // recordLength bytes for each address
        std::vector<RecordProblems> problems_;
        struct Failure {
            long line;
            const char* what;
        };
        std::optional<Failure> failure_;  // no row after it is made
        bool beyondAscii_ = false;        // a value was, so the encoding mattered
        // Room kept from row to row:
        AddressValues values_;
        AddressText rooms_;  // values converted from Windows-1252
        std::vector<FieldProblem> fieldProblems_;
        std::vector<std::string> leftOut_;
    };

    // The value as UTF-8, in `room` where it had to be converted; false where the input mixes
    // encodings.
    static bool decoded(TextDecoder& decoder, std::string_view& value, std::string& room,
                        bool& beyondAscii) {
        if (isAscii(value)) return true;
        beyondAscii = true;
        return decoder.decode(value, room);
    }

    // Pre: the header row is read. Reads nothing else of the import: it runs on a helper.
    void makeRecord(long line, CsvReader::Fields fields, PieceWork& work) const {
        work.values_.fill({});
        work.leftOut_.clear();
        bool empty = true;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            std::string_view value = fields[i];
            if (value.empty()) continue;
            empty = false;
            // Every value counts for the encoding, those of columns not imported too.
            const bool imported = i < columns_.size() && columns_[i];
            std::string room;
            std::string& into = imported ? work.rooms_[indexOf(*columns_[i])] : room;
            if (!decoded(work.decoder_, value, into, work.beyondAscii_)) {
                work.failure_ = PieceWork::Failure{line, notOneEncoding};
                return;
            }
            if (imported) {
                work.values_[indexOf(*columns_[i])] = value;
            } else if (i >= columns_.size()) {
                work.leftOut_.push_back("column " + std::to_string(i + 1) + " \"" +
                                        std::string(value) + "\"");
            }
        }
        // Rows without any value are what spreadsheets leave below their data.
        if (empty) return;
        std::string& records = work.records_;
        records.resize(records.size() + recordLength);
        work.fieldProblems_.clear();
        storeRecord(work.values_, cut_,
                    {records.data() + records.size() - recordLength, recordLength},
                    work.fieldProblems_);
        if (!work.fieldProblems_.empty() || !work.leftOut_.empty())
            work.problems_.push_back({line, work.fieldProblems_, work.leftOut_});
    }

    void header(long line, CsvReader::Fields fields) {
        if (reader_.hadByteOrderMark()) decoder_.assumeUtf8();
        std::vector<std::string> ignored;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            std::string_view value = fields[i];
            std::string room;
            bool beyondAscii = false;
            if (!decoded(decoder_, value, room, beyondAscii))
                throw ToolError(exitStatus::failed, lineName(line) + ": " + notOneEncoding);
            const std::string heading(value);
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

    static constexpr const char* notOneEncoding =
        "the text is not valid UTF-8, although the lines before were: save the file in one "
        "encoding";

    RecordCollector& collector_;
    const bool cut_;
    TextDecoder decoder_;  // as the rows handed on so far decided it
    std::vector<std::optional<Field>> columns_;
    CsvReader reader_;  // last: its helpers stop before the rest goes
};

class VCardImport {
  public:
    explicit VCardImport(RecordCollector& collector)
        : reader_([this, &collector](const VCard& card) {
              addressOfCard(card, address_);
              collector.add("card", card.number, valuesOf(address_.text), address_.leftOut);
          }) {}

    void feed(std::string_view bytes) {
        reading("card", [&] { reader_.feed(bytes); });
    }
    void finish() {
        reading("card", [&] { reader_.finish(); });
    }

  private:
    CardAddress address_;  // of the current card, its strings' room kept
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

// Frees the blocks of a file behind a copy out of it, on a thread of its own: so the end of
// a large temporary file, when it is closed, takes hardly any time of its own.
class Discarding {
  public:
    explicit Discarding(int fd) : fd_(fd) {
        try {
            thread_ = std::thread([this] { work(); });
        } catch (const std::system_error&) {
            // Without the thread the blocks go when the file is closed.
        }
    }
    ~Discarding() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ending_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable()) thread_.join();
    }
    Discarding(const Discarding&) = delete;
    Discarding& operator=(const Discarding&) = delete;

    void copiedUpTo(std::size_t bytes) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            copied_ = bytes;
        }
        wake_.notify_one();
    }

  private:
    void work() noexcept {
        std::unique_lock<std::mutex> lock(mutex_);
        for (std::size_t freed = 0;;) {
            wake_.wait(lock, [&] { return ending_ || copied_ > freed; });
            if (ending_) return;
            const std::size_t upTo = copied_;
            lock.unlock();
            // A file system that cannot punch holes keeps the blocks until the file goes.
            ::fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(freed),
                        static_cast<off_t>(upTo - freed));
            freed = upTo;
            lock.lock();
        }
    }

    int fd_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::size_t copied_ = 0;
    bool ending_ = false;
    std::thread thread_;
};

// Copies `total` bytes from the start of `from` to `to` at `at`: inside the kernel where the
// file system can, else through a buffer. The copied part of `from` is let go as it goes.
void copyRecords(int from, int to, std::size_t total, off_t at) {
    constexpr std::size_t step = 16 << 20;
    Discarding discarding(from);
    std::size_t done = 0;
    while (done < total) {
        loff_t source = static_cast<loff_t>(done), target = at + static_cast<loff_t>(done);
        ssize_t n = ::copy_file_range(from, &source, to, &target, std::min(step, total - done), 0);
        if (n > 0) {
            // On their way to the disk at once: the sync at the end has little left to do.
            ::sync_file_range(to, target - n, n, SYNC_FILE_RANGE_WRITE);
            done += static_cast<std::size_t>(n);
            discarding.copiedUpTo(done);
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
        discarding.copiedUpTo(done);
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
        // Deleted while the record file still holds the lock; the second descriptor closes
        // only afterwards, since closing any descriptor of the file lets go of the lock.
        if (created && restored) file.files().closeAndDeleteIfEmpty(locked);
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
                csv = std::make_unique<CsvImport>(collector, options);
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
        summary.created = true;
        // A missing file is the temporary one, named: whole at the moment it appears.
        if (file.existingEntry().empty() && records.becomeFile(file.files(), file.name())) {
            summary.appended = records.count();
            return summary;
        }
        locked.emplace(file.openLocked(file.name()));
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
