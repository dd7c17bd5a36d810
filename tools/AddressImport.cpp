#include "tools/AddressImport.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include "platform/AddressFileReplacement.h"
#include "platform/AddressRecord.h"
#include "tools/AddressFields.h"
#include "tools/CommandLine.h"
#include "tools/CsvFormat.h"
#include "tools/ShownValue.h"
#include "tools/TextEncoding.h"
#include "tools/VCardFormat.h"

namespace kartolino::tools {

namespace {

constexpr std::size_t readChunk = 1 << 18;
constexpr std::size_t recordChunk = 1 << 20;
constexpr auto recordLength = static_cast<std::size_t>(addressRecordLength);

[[noreturn]] void systemFailure(const std::string& what) {
    throw ToolError(exitStatus::failed, what + ": " + std::strerror(errno));
}

volatile std::sig_atomic_t notedStop = 0;

extern "C" void noteStop(int signal) {
    notedStop = signal;
}

// SIGTERM, SIGHUP and SIGINT end an import before the new file is in place, and then nothing
// has changed. A handler only notes them; they are blocked in this thread and so in every
// thread it starts (the CSV helpers), except while the import waits for its input, which a
// signal then ends at once. The import looks for them between the steps of its work and right
// before the new file takes the old one's place.
class StopSignals {
  public:
    StopSignals() {
        notedStop = 0;
        sigemptyset(&caught_);
        struct sigaction noting {};
        noting.sa_handler = noteStop;  // without SA_RESTART, so that a wait ends
        sigemptyset(&noting.sa_mask);
        for (std::size_t i = 0; i < std::size(signals); ++i) {
            ::sigaction(signals[i], nullptr, &before_[i]);
            if (before_[i].sa_handler == SIG_IGN) continue;  // as under nohup: stays ignored
            ::sigaction(signals[i], &noting, nullptr);
            sigaddset(&caught_, signals[i]);
        }
        ::pthread_sigmask(SIG_BLOCK, &caught_, &mask_);
        waiting_ = mask_;
        for (int signal : signals)
            if (sigismember(&caught_, signal)) sigdelset(&waiting_, signal);
    }
    ~StopSignals() {
        // One that comes once the new file is in place is noted and let go: the import is done.
        ::pthread_sigmask(SIG_SETMASK, &mask_, nullptr);
        for (std::size_t i = 0; i < std::size(signals); ++i)
            if (sigismember(&caught_, signals[i])) ::sigaction(signals[i], &before_[i], nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The signal that has come, or 0.
    int noted() noexcept {
        if (notedStop == 0) {
            const timespec now{};
            const int signal = ::sigtimedwait(&caught_, nullptr, &now);
            if (signal > 0) notedStop = signal;
        }
        return notedStop;
    }
    // Until `fd` has something to read (or its end), or a signal comes.
    void waitForInput(int fd) noexcept {
        pollfd input{fd, POLLIN, 0};
        ::ppoll(&input, 1, nullptr, &waiting_);
    }

  private:
    static constexpr int signals[] = {SIGTERM, SIGHUP, SIGINT};
    struct sigaction before_[std::size(signals)]{};
    sigset_t caught_{}, mask_{}, waiting_{};
};

// A descriptor that closes with its owner.
class Descriptor {
  public:
    Descriptor() = default;
    ~Descriptor() { reset(-1); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const noexcept { return fd_; }
    void reset(int fd) noexcept {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

  private:
    int fd_ = -1;
};

// The address file that an import replaces. It is held with the program's lock from the start,
// so that a running program is found at once and nothing changes the file while the input is
// read, and opened a second time for copying its records. The second descriptor shares the
// lock, and closing either lets go of it: both stay open until the new version is in place.
class ReplacedFile {
  public:
    ReplacedFile(NamedAddressFile& file, const std::string& entry)
        : locked_(file.openLocked(entry)), shown_(shownName(entry)) {
        std::string onDisk = file.diskName(entry);
        struct stat st {};
        folderFd_ = file.files().descriptor();
        // A symbolic link stays: the file it leads to is replaced, in its own folder.
        if (::fstatat(folderFd_, onDisk.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(st.st_mode)) {
            std::error_code error;
            const std::filesystem::path target =
                std::filesystem::canonical(file.files().directory() / onDisk, error);
            if (error) throw ToolError(exitStatus::failed, shown_ + ": " + error.message());
            ownFolder_.reset(
                ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (ownFolder_.get() < 0) systemFailure(target.parent_path().string());
            folderFd_ = ownFolder_.get();
            onDisk = target.filename().string();
        }
        diskName_ = onDisk;
        fd_.reset(
            ::openat(folderFd_, diskName_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (fd_.get() < 0 || ::fstat(fd_.get(), &st) != 0) systemFailure(shown_);
        // The file that the lock holds, unless something that keeps no locks changed the
        // name in the moment between.
        if (!S_ISREG(st.st_mode) || st.st_size != locked_.length()) {
            throw ToolError(exitStatus::failed,
                            shown_ + " was changed while it was opened: nothing imported");
        }
        // Its new version would have one name, the old one the others: refused, not parted.
        if (st.st_nlink > 1) {
            throw ToolError(exitStatus::failed,
                            shown_ + " has " + std::to_string(st.st_nlink) +
                                " names (hard links), which a new version of it would part: "
                                "nothing imported, " +
                                shown_ + " is unchanged");
        }
        length_ = st.st_size;
    }

    const std::string& shown() const noexcept { return shown_; }
    const std::string& name() const noexcept { return locked_.name(); }
    int descriptor() const noexcept { return fd_.get(); }
    int folder() const noexcept { return folderFd_; }
    const std::string& diskName() const noexcept { return diskName_; }
    off_t wholeLength() const noexcept { return length_ - length_ % addressRecordLength; }
    off_t tail() const noexcept { return length_ % addressRecordLength; }

  private:
    RecordFile locked_;  // first: closed last
    std::string shown_;
    Descriptor ownFolder_;  // where a symbolic link leads into another folder
    int folderFd_ = -1;
    std::string diskName_;
    Descriptor fd_;
    off_t length_ = 0;
};

// The new records, written at the new file's end as they are made, a chunk at a time.
class NewRecords {
  public:
    NewRecords(AddressFileReplacement& file, const std::string& nothing)
        : file_(file), nothing_(nothing), buffer_(new char[recordChunk]) {}

    // Room for the next record, at the end of what is written next.
    std::span<char> next() {
        if (used_ + recordLength > recordChunk) flush();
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
    void flush() {
        write(buffer_.get(), used_);
        used_ = 0;
    }
    std::int64_t count() const noexcept { return count_; }

  private:
    void write(const char* bytes, std::size_t size) {
        if (size > 0 && file_.append(bytes, size) != 0) {
            throw ToolError(exitStatus::failed, std::string("cannot write the new records: ") +
                                                    std::strerror(errno) + "; " + nothing_);
        }
    }

    AddressFileReplacement& file_;
    const std::string& nothing_;      // what the failure leaves
    std::unique_ptr<char[]> buffer_;  // recordChunk bytes, written when full
    std::size_t used_ = 0;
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
    RecordCollector(NewRecords& records, const ImportOptions& options, const Report& report)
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

    NewRecords& records_;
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
                                        shownValue(value) + "\"");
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
                ignored.push_back("column " + std::to_string(i + 1) + " \"" + shownValue(heading) +
                                  "\"");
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

std::string endedBy(int signal) {
    const char* name = ::sigabbrev_np(signal);
    return "ended by " + (name ? "SIG" + std::string(name) : std::to_string(signal));
}

// What looks for a stop signal between the steps of the work; `nothing` says what it leaves.
std::function<void()> stopWhenAsked(StopSignals& stop, const std::string& nothing) {
    return [&stop, nothing] {
        if (const int signal = stop.noted())
            throw ToolError(128 + signal, endedBy(signal) + ": " + nothing);
    };
}

[[noreturn]] void failWith(const char* what, const std::string& nothing) {
    throw ToolError(exitStatus::failed, what + std::string(std::strerror(errno)) + "; " + nothing);
}

void begin(AddressFileReplacement& next, int model, const std::string& nothing) {
    if (next.begin(model) != 0) failWith("cannot make a new file beside it: ", nothing);
}

void copyInto(AddressFileReplacement& next, int from, std::string_view fromName, off_t length,
              const std::function<void()>& between, const std::string& nothing) {
    if (next.copyFrom(from, fromName, 0, length, between) != 0)
        failWith("cannot copy the records: ", nothing);
}

void finish(AddressFileReplacement& next, const std::string& nothing) {
    if (next.finish() != 0) failWith("cannot write the new records: ", nothing);
}

// Pre: the new version holds every record and is finished. Puts it in the old one's place (or,
// for a missing file, under its name); false where the name was taken meanwhile.
bool place(AddressFileReplacement& next, bool replacing, const std::string& shown,
           const std::string& nothing) {
    if ((replacing ? next.replace() : next.create()) == 0) return true;
    if (next.placed()) {
        throw ToolError(exitStatus::failed,
                        shown +
                            " holds the new records, but its folder could not be brought to "
                            "the disk: " +
                            std::strerror(errno));
    }
    if (!replacing && errno == EEXIST) return false;
    failWith(("cannot put the new version of " + shown + " in its place: ").c_str(), nothing);
}

void replaced(const ReplacedFile& old, ImportSummary& summary, const Report& report) {
    summary.recordsBefore = old.wholeLength() / addressRecordLength;
    if (old.tail() != 0) {
        report(old.shown() + " ended in " + std::to_string(old.tail()) +
               " bytes that were no whole record; the new records took their place");
    }
}

// A running program made the missing file while the input was read: the new records, which
// `records` holds, go onto it as onto any other file.
void ontoAppeared(NamedAddressFile& file, const AddressFileReplacement& records, StopSignals& stop,
                  ImportSummary& summary, const Report& report) {
    const std::string entry = file.existingEntry();
    if (entry.empty()) {
        throw ToolError(exitStatus::failed,
                        shownName(file.name()) + " appeared meanwhile: nothing imported");
    }
    ReplacedFile appeared(file, entry);
    const std::string nothing = "nothing imported, " + appeared.shown() + " is unchanged";
    const std::function<void()> between = stopWhenAsked(stop, nothing);
    AddressFileReplacement onto(appeared.folder(), appeared.diskName());
    begin(onto, appeared.descriptor(), nothing);
    copyInto(onto, appeared.descriptor(), appeared.name(), appeared.wholeLength(), between,
             nothing);
    copyInto(onto, records.descriptor(), records.seamName(), records.length(), between, nothing);
    finish(onto, nothing);
    between();
    place(onto, true, appeared.shown(), nothing);
    replaced(appeared, summary, report);
}

}  // namespace

ImportSummary importAddresses(NamedAddressFile& file, int input, std::string_view inputName,
                              const ImportOptions& options, const Report& report) {
    StopSignals stop;
    ImportSummary summary;
    std::optional<ReplacedFile> old;
    if (const std::string entry = file.existingEntry(); !entry.empty()) old.emplace(file, entry);
    const std::string shown = old ? old->shown() : shownName(file.name());
    const std::string nothing =
        "nothing imported, " + shown + (old ? " is unchanged" : " was not made");
    const std::function<void()> between = stopWhenAsked(stop, nothing);

    // The whole new file is built beside the old one, the old records first.
    AddressFileReplacement next(old ? old->folder() : file.files().descriptor(),
                                old ? old->diskName() : file.diskName(file.name()));
    begin(next, old ? old->descriptor() : -1, nothing);
    if (old) copyInto(next, old->descriptor(), old->name(), old->wholeLength(), between, nothing);

    NewRecords records(next, nothing);
    RecordCollector collector(records, options, report);
    std::unique_ptr<CsvImport> csv;
    std::unique_ptr<VCardImport> vcard;
    std::vector<char> buffer(readChunk);
    struct stat inputStat {};
    const bool waits = ::fstat(input, &inputStat) != 0 || !S_ISREG(inputStat.st_mode);
    for (;;) {
        between();
        if (waits) stop.waitForInput(input);
        between();
        const ssize_t got = ::read(input, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            systemFailure("cannot read " + std::string(inputName));
        }
        std::string_view bytes(buffer.data(), static_cast<std::size_t>(got));
        if (!csv && !vcard) {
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
                            " not fit (--cut cuts them): " + nothing);
    }
    summary.cuts = collector.cuts();
    if (records.count() == 0) return summary;
    records.flush();
    finish(next, nothing);
    between();

    if (old) {
        place(next, true, shown, nothing);
        replaced(*old, summary, report);
    } else if (place(next, false, shown, nothing)) {
        summary.created = true;
    } else {
        ontoAppeared(file, next, stop, summary, report);
    }
    summary.appended = records.count();
    return summary;
}

}  // namespace kartolino::tools
