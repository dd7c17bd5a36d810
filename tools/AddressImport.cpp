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
#include "tools/AddressFitting.h"
#include "tools/CommandLine.h"
#include "tools/CsvFormat.h"
#include "tools/ExporterColumns.h"
#include "tools/TextEncoding.h"
#include "tools/Translation.h"
#include "tools/VCardContact.h"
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
                            formatted(_("%s was changed while it was opened: nothing imported"),
                                      shown_.c_str()));
        }
        // Its new version would have one name, the old one the others: refused, not parted.
        if (st.st_nlink > 1) {
            throw ToolError(
                exitStatus::failed,
                formatted(_("%1$s has %2$llu names (hard links), which a new version "
                            "of it would part: nothing imported, %1$s is unchanged"),
                          shown_.c_str(), static_cast<unsigned long long>(st.st_nlink)));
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

// The new records, written at the new file's end as they are made, a chunk at a time; in a dry
// run only counted, the first few kept to be shown.
class NewRecords {
  public:
    NewRecords(AddressFileReplacement* file, const std::string& nothing, std::size_t keptFirst)
        : file_(file), nothing_(nothing), keptFirst_(keptFirst), buffer_(new char[recordChunk]) {}

    // Room for the next record, at the end of what is written next.
    std::span<char> next() {
        if (used_ + recordLength > recordChunk) flush();
        return {buffer_.get() + used_, recordLength};
    }
    void keep() {  // the record in next()'s room stands
        keepFirst({buffer_.get() + used_, recordLength});
        used_ += recordLength;
        ++count_;
    }
    // Records built elsewhere, written as they are.
    void add(std::string_view records) {
        flush();
        keepFirst(records);
        write(records.data(), records.size());
        count_ += static_cast<std::int64_t>(records.size() / recordLength);
    }
    void flush() {
        write(buffer_.get(), used_);
        used_ = 0;
    }
    std::int64_t count() const noexcept { return count_; }
    const std::string& first() const noexcept { return first_; }

  private:
    void keepFirst(std::string_view records) {
        const std::size_t room = keptFirst_ * recordLength - first_.size();
        first_.append(records.substr(0, std::min(room, records.size())));
    }
    void write(const char* bytes, std::size_t size) {
        if (file_ != nullptr && size > 0 && file_->append(bytes, size) != 0) {
            throw ToolError(exitStatus::failed, formatted(_("cannot write the new records: %s; %s"),
                                                          std::strerror(errno), nothing_.c_str()));
        }
    }

    AddressFileReplacement* file_;  // none in a dry run
    const std::string& nothing_;    // what the failure leaves
    std::size_t keptFirst_;         // records kept in first_
    std::string first_;
    std::unique_ptr<char[]> buffer_;  // recordChunk bytes, written when full
    std::size_t used_ = 0;
    std::int64_t count_ = 0;
};

std::string numbered(const char* kind, long number) {
    return formatted(_(kind), number);
}
constexpr const char* lineNumber = N_("line %ld");
constexpr const char* cardNumber = N_("card %ld");

// What the fitting of the rows or cards told, for the messages and the summary: the reports
// that are named, each with its line or card, and the counts.
struct Tellings {
    struct Told {
        long number;
        FitReport report;
    };
    std::vector<Told> told;
    std::int64_t skipped = 0, moved = 0, cut = 0, leftOut = 0, postCodesInCity = 0;

    void clear() noexcept {
        told.clear();
        skipped = moved = cut = leftOut = postCodesInCity = 0;
    }
    void addCounts(const Tellings& more) noexcept {
        skipped += more.skipped;
        moved += more.moved;
        cut += more.cut;
        leftOut += more.leftOut;
        postCodesInCity += more.postCodesInCity;
    }
};

// Puts the fitted address of line or card `number` into `record`, and tells what the fitting
// did. False where it gives no record: it is skipped, or refused (then the import is). Runs on
// the CSV helpers too: it touches nothing but its arguments.
bool storeFitted(long number, const FittedAddress& fitted, bool fit, std::span<char> record,
                 Tellings& tellings, std::vector<FieldProblem>& problems) {
    using Kind = FitReport::Kind;
    for (const FitReport& r : fitted.reports) {
        switch (r.kind) {
            case Kind::postCodeInCity:
                ++tellings.postCodesInCity;
                continue;  // the rule, which loses nothing: counted, not named
            case Kind::addressTaken:
                if (!fit) continue;  // without --fit the other addresses are named as problems
                break;
            case Kind::moved:
                ++tellings.moved;
                break;
            case Kind::cut:
                ++tellings.cut;
                break;
            case Kind::leftOut:
                ++tellings.leftOut;
                break;
            case Kind::skipped:
                ++tellings.skipped;
                break;
            case Kind::problem:
                break;
        }
        tellings.told.push_back({number, r});
    }
    if (fitted.skipped || fitted.refused()) return false;
    problems.clear();
    storeRecord(fitted.text, fit, record, problems);
    // The fitting makes every value fit its field: what still does not is refused, never
    // stored otherwise than it was read.
    for (const FieldProblem& p : problems) {
        tellings.told.push_back(
            {number,
             {Kind::problem, std::string(fieldName(p.field)), p.value, p.field, {}, p.what}});
    }
    return problems.empty();
}

// Collects the records that the input gives, in its order, and names what the fitting told.
// After the first refusal nothing more is written: the import will not happen.
class RecordCollector {
  public:
    RecordCollector(NewRecords& records, const ImportOptions& options, const Report& report)
        : records_(records), options_(options), report_(report) {}

    // The address of card `number`.
    void add(long number, const FittedAddress& fitted) {
        one_.clear();
        if (storeFitted(number, fitted, options_.fit, records_.next(), one_, problems_) &&
            refusals_ == 0)
            records_.keep();
        tell(cardNumber, one_, 0);
    }

    // Records made elsewhere (recordLength bytes each), in the input's order, and what their
    // fitting told; `numberBase` is added to their lines.
    void add(std::string_view records, const Tellings& tellings, long numberBase) {
        tell(lineNumber, tellings, numberBase);
        if (refusals_ == 0) records_.add(records);
    }

    std::int64_t refusals() const noexcept { return refusals_; }
    const Tellings& all() const noexcept { return all_; }

  private:
    void tell(const char* kind, const Tellings& tellings, long numberBase) {
        for (const Tellings::Told& t : tellings.told) {
            const bool problem = t.report.kind == FitReport::Kind::problem;
            if (problem && ++refusals_ > static_cast<std::int64_t>(options_.problemsShown))
                continue;
            report_(numbered(kind, t.number + numberBase) + ": " + describe(t.report));
        }
        all_.addCounts(tellings);
    }

    NewRecords& records_;
    const ImportOptions& options_;
    const Report& report_;
    Tellings one_;  // of the card
    Tellings all_;  // the counts of all
    std::vector<FieldProblem> problems_;
    std::int64_t refusals_ = 0;
};

// Runs a step of reading the input; a broken input fails the import with where it broke, its
// line or its card.
template <class Step>
void reading(Step step) {
    try {
        step();
    } catch (const VCardError& e) {
        throw ToolError(exitStatus::failed,
                        numbered(e.at == VCardError::At::line ? lineNumber : cardNumber, e.number) +
                            ": " + e.what());
    } catch (const InputError& e) {
        throw ToolError(exitStatus::failed, numbered(lineNumber, e.number) + ": " + e.what());
    }
}

constexpr const char* notOneEncoding =
    N_("the text is not valid UTF-8, although the lines before were: save the file in one "
       "encoding");

// CSV rows: the first names the columns, every other is a contact. The contacts are fitted
// and made into records on the threads that parse them, a piece of the input at a time, and
// collected in the input's order.
class CsvImport {
  public:
    CsvImport(RecordCollector& collector, const ImportOptions& options)
        : collector_(collector),
          fitting_{options.fit, options.addressFirst},
          reader_([this](long line, CsvReader::Fields fields) { header(line, fields); },
                  [this] { return std::make_unique<PieceWork>(*this); }, options.csvSharing) {}

    void feed(std::string_view bytes) {
        reading([&] { reader_.feed(bytes); });
    }
    void finish() {
        reading([&] { reader_.finish(); });
    }

    // The columns used, and those left out; where the header row was read.
    void describeColumns(ImportSummary& summary) const {
        if (map_.headings.empty()) return;
        summary.layout = _(exporterName(map_.exporter).data());
        for (std::size_t i = 0; i < map_.targets.size(); ++i)
            if (map_.targets[i])
                summary.used.push_back({i + 1, map_.headings[i], describe(*map_.targets[i])});
        for (const LeftOutColumn& column : map_.leftOut) {
            summary.leftOut.push_back({column.column + 1, column.heading,
                                       column.why.empty() ? std::string() : _(column.why.data())});
        }
    }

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
            import_.collector_.add(records_, tellings_, firstLine);
            if (failure_) {
                throw ToolError(
                    exitStatus::failed,
                    numbered(lineNumber, firstLine + failure_->line) + ": " + _(failure_->what));
            }
        }

      private:
        friend class CsvImport;
        void clear() noexcept {
            records_.clear();
            tellings_.clear();
            failure_.reset();
            beyondAscii_ = false;
        }

        CsvImport& import_;
        TextDecoder decoder_;
        TextDecoder::Encoding start_ = TextDecoder::Encoding::undecided;  // decoder_'s at the cut
        std::string records_;  // recordLength bytes for each address
        Tellings tellings_;
        struct Failure {
            long line;
            const char* what;
        };
        std::optional<Failure> failure_;  // no row after it is made
        bool beyondAscii_ = false;        // a value was, so the encoding mattered
        // Room kept from row to row:
        std::vector<std::string> rooms_;  // values converted from Windows-1252
        std::vector<std::string_view> values_;
        AddressValues fields_;  // of a row stored as it is
        Contact contact_;
        FittedAddress fitted_;
        std::vector<FieldProblem> problems_;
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
        if (work.rooms_.size() < fields.size()) work.rooms_.resize(fields.size());
        work.values_.resize(fields.size());
        bool empty = true;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            std::string_view value = fields[i];
            if (value.empty()) {
                work.values_[i] = {};
                continue;
            }
            empty = false;
            // Every value counts for the encoding, those of columns left out too.
            if (!decoded(work.decoder_, value, work.rooms_[i], work.beyondAscii_)) {
                work.failure_ = PieceWork::Failure{line, notOneEncoding};
                return;
            }
            work.values_[i] = value;
        }
        // Rows without any value are what spreadsheets leave below their data.
        if (empty) return;
        if (storedAsTheyAre(work)) return;
        contactOfRow(map_, work.values_, work.contact_);
        fitContact(work.contact_, fitting_, work.fitted_);
        std::string& records = work.records_;
        records.resize(records.size() + recordLength);
        if (!storeFitted(line, work.fitted_, fitting_.fit,
                         {records.data() + records.size() - recordLength, recordLength},
                         work.tellings_, work.problems_))
            records.resize(records.size() - recordLength);
    }

    // A row of the program's own layout whose values all fit their fields as they are is
    // stored so, without a contact made and fitted: what the fitting makes of such a row, and
    // the most common rows by far (the program's own exports coming back). False for the others.
    bool storedAsTheyAre(PieceWork& work) const {
        if (direct_.empty() || work.values_.size() > direct_.size()) return false;
        work.fields_.fill({});
        bool any = false;
        for (std::size_t i = 0; i < work.values_.size(); ++i) {
            const std::string_view value = work.values_[i];
            if (value.empty() || !direct_[i]) continue;
            if (!storedAsItIs(value, *direct_[i])) return false;
            work.fields_[indexOf(*direct_[i])] = value;
            any = true;
        }
        if (!any) return false;  // nothing but columns left out: the fitting skips it
        std::string& records = work.records_;
        records.resize(records.size() + recordLength);
        work.problems_.clear();
        storeRecord(work.fields_, false,
                    {records.data() + records.size() - recordLength, recordLength}, work.problems_);
        return true;
    }

    // The field that a column of the program's own layout feeds alone, if any.
    static std::optional<Field> directField(const ColumnTarget& t) noexcept {
        using enum ContactPart;
        const bool firstAddress = t.group == 1 && t.place == Place::other;
        switch (t.part) {
            case givenName:
                return Field::firstName;
            case familyName:
                return Field::lastName;
            case street:
                if (firstAddress) return Field::street;
                break;
            case postCode:
                if (firstAddress) return Field::postCode;
                break;
            case city:
                if (firstAddress) return Field::city;
                break;
            case phone:
                if (t.group != 0 || t.preferred || t.place != Place::other) break;
                if (t.kind == PhoneKind::voice) return Field::phone;
                if (t.kind == PhoneKind::telex) return Field::telex;
                if (t.kind == PhoneKind::fax) return Field::fax;
                break;
            case remark:
                if (t.group >= 1 && t.group <= 3)
                    return std::array{Field::remark1, Field::remark2,
                                      Field::remark3}[static_cast<std::size_t>(t.group - 1)];
                break;
            default:
                break;
        }
        return std::nullopt;
    }

    // The fields of the columns where each column feeds one field of its own; none otherwise.
    static std::vector<std::optional<Field>> directFields(const ColumnMap& map) {
        std::vector<std::optional<Field>> fields;
        if (map.exporter != Exporter::own) return fields;
        std::array<bool, fieldCount> fed{};
        for (const std::optional<ColumnTarget>& target : map.targets) {
            std::optional<Field> field = target ? directField(*target) : std::nullopt;
            if (target && (!field || fed[indexOf(*field)])) return {};
            if (field) fed[indexOf(*field)] = true;
            fields.push_back(field);
        }
        return fields;
    }

    void header(long line, CsvReader::Fields fields) {
        if (reader_.hadByteOrderMark()) decoder_.assumeUtf8();
        std::vector<std::string> headings;
        for (std::string_view value : fields) {
            std::string room;
            bool beyondAscii = false;
            if (!decoded(decoder_, value, room, beyondAscii))
                throw ToolError(exitStatus::failed,
                                numbered(lineNumber, line) + ": " + _(notOneEncoding));
            headings.emplace_back(value);
        }
        map_ = mapColumns(headings);
        direct_ = directFields(map_);
        if (map_.usesNoColumn()) {
            throw ToolError(exitStatus::failed,
                            numbered(lineNumber, line) + ": " +
                                _("the first row names no field of an address; it needs "
                                  "headings such as firstName,lastName,street or "
                                  "Vorname;Nachname;Straße, or those of the exports of Google "
                                  "Contacts, Outlook, Thunderbird or khard"));
        }
    }

    RecordCollector& collector_;
    const FitOptions fitting_;
    TextDecoder decoder_;                       // as the rows handed on so far decided it
    ColumnMap map_;                             // from the header row on
    std::vector<std::optional<Field>> direct_;  // see storedAsTheyAre
    CsvReader reader_;                          // last: its helpers stop before the rest goes
};

// vCards: each is a contact, fitted and made into a record on the thread that reads.
class VCardImport {
  public:
    VCardImport(RecordCollector& collector, const ImportOptions& options)
        : reader_([this, &collector](const VCard& card) {
              contactOfCard(card, contact_);
              noteProperties(card);
              fitContact(contact_, fitting_, fitted_);
              collector.add(card.number, fitted_);
          }),
          fitting_{options.fit, options.addressFirst} {}

    void feed(std::string_view bytes) {
        reading([&] { reader_.feed(bytes); });
    }
    void finish() {
        reading([&] { reader_.finish(); });
    }

    // The properties read, and those left out, in the order in which they came first.
    void describeProperties(ImportSummary& summary) const {
        summary.layout = "vCard";
        for (const std::string& name : seen_) {
            const std::optional<std::string_view> meaning = meaningOfProperty(name);
            if (!meaning)
                summary.leftOut.push_back({0, name, {}});
            else if (!meaning->empty())
                summary.used.push_back({0, name, _(meaning->data())});
        }
    }

  private:
    void noteProperties(const VCard& card) {
        for (const VCardProperty& p : card.properties)
            if (std::find(seen_.begin(), seen_.end(), p.name) == seen_.end())
                seen_.push_back(p.name);
    }

    VCardReader reader_;
    const FitOptions fitting_;
    // Room kept from card to card:
    Contact contact_;
    FittedAddress fitted_;
    std::vector<std::string> seen_;  // the names of the properties, once each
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
    return formatted(_("ended by %s"),
                     (name ? "SIG" + std::string(name) : std::to_string(signal)).c_str());
}

// What looks for a stop signal between the steps of the work; `nothing` says what it leaves.
std::function<void()> stopWhenAsked(StopSignals& stop, const std::string& nothing) {
    return [&stop, nothing] {
        if (const int signal = stop.noted())
            throw ToolError(128 + signal, endedBy(signal) + ": " + nothing);
    };
}

[[noreturn]] void failWith(const std::string& what, const std::string& nothing) {
    throw ToolError(exitStatus::failed, what + "; " + nothing);
}

std::string failedTo(const char* what) {
    return formatted(what, std::strerror(errno));
}

void begin(AddressFileReplacement& next, int model, const std::string& nothing) {
    if (next.begin(model) != 0)
        failWith(failedTo(_("cannot make a new file beside it: %s")), nothing);
}

void copyInto(AddressFileReplacement& next, int from, std::string_view fromName, off_t length,
              const std::function<void()>& between, const std::string& nothing) {
    if (next.copyFrom(from, fromName, 0, length, between) != 0)
        failWith(failedTo(_("cannot copy the records: %s")), nothing);
}

void finish(AddressFileReplacement& next, const std::string& nothing) {
    if (next.finish() != 0) failWith(failedTo(_("cannot write the new records: %s")), nothing);
}

// Pre: the new version holds every record and is finished. Puts it in the old one's place (or,
// for a missing file, under its name); false where the name was taken meanwhile.
bool place(AddressFileReplacement& next, bool replacing, const std::string& shown,
           const std::string& nothing) {
    if ((replacing ? next.replace() : next.create()) == 0) return true;
    if (next.placed()) {
        throw ToolError(exitStatus::failed,
                        formatted(_("%s holds the new records, but its folder could not be "
                                    "brought to the disk: %s"),
                                  shown.c_str(), std::strerror(errno)));
    }
    if (!replacing && errno == EEXIST) return false;
    failWith(formatted(_("cannot put the new version of %s in its place: %s"), shown.c_str(),
                       std::strerror(errno)),
             nothing);
}

void replaced(const ReplacedFile& old, ImportSummary& summary, const Report& report) {
    summary.recordsBefore = old.wholeLength() / addressRecordLength;
    if (old.tail() != 0) {
        report(formatted(_("%s ended in %lld bytes that were no whole record; the new records "
                           "took their place"),
                         old.shown().c_str(), static_cast<long long>(old.tail())));
    }
}

// A running program made the missing file while the input was read: the new records, which
// `records` holds, go onto it as onto any other file.
void ontoAppeared(NamedAddressFile& file, const AddressFileReplacement& records, StopSignals& stop,
                  ImportSummary& summary, const Report& report) {
    const std::string entry = file.existingEntry();
    if (entry.empty()) {
        throw ToolError(exitStatus::failed, formatted(_("%s appeared meanwhile: nothing imported"),
                                                      shownName(file.name()).c_str()));
    }
    ReplacedFile appeared(file, entry);
    const std::string nothing =
        formatted(_("nothing imported, %s is unchanged"), appeared.shown().c_str());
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

// What the summary tells of the fitting and of the columns or properties.
void describeReading(const RecordCollector& collector, const NewRecords& records,
                     const CsvImport* csv, const VCardImport* vcard, ImportSummary& summary) {
    const Tellings& all = collector.all();
    summary.skipped = all.skipped;
    summary.moved = all.moved;
    summary.cut = all.cut;
    summary.leftOutValues = all.leftOut;
    summary.postCodesInCity = all.postCodesInCity;
    if (csv) csv->describeColumns(summary);
    if (vcard) vcard->describeProperties(summary);
    summary.format = vcard ? ExchangeFormat::vcard : ExchangeFormat::csv;
    const std::string& first = records.first();
    for (std::size_t at = 0; at + recordLength <= first.size(); at += recordLength) {
        if (std::optional<AddressText> text =
                textOfRecord(std::span<const char>(first.data() + at, recordLength)))
            summary.firstAddresses.push_back(std::move(*text));
    }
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
        options.dryRun ? std::string(_("a dry run, nothing written"))
        : old          ? formatted(_("nothing imported, %s is unchanged"), shown.c_str())
                       : formatted(_("nothing imported, %s was not made"), shown.c_str());
    const std::function<void()> between = stopWhenAsked(stop, nothing);

    // The whole new file is built beside the old one, the old records first.
    std::optional<AddressFileReplacement> next;
    if (!options.dryRun) {
        next.emplace(old ? old->folder() : file.files().descriptor(),
                     old ? old->diskName() : file.diskName(file.name()));
        begin(*next, old ? old->descriptor() : -1, nothing);
        if (old)
            copyInto(*next, old->descriptor(), old->name(), old->wholeLength(), between, nothing);
    }

    NewRecords records(next ? &*next : nullptr, nothing,
                       options.dryRun ? options.addressesShown : 0);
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
            systemFailure(formatted(_("cannot read %s"), std::string(inputName).c_str()));
        }
        std::string_view bytes(buffer.data(), static_cast<std::size_t>(got));
        if (!csv && !vcard) {
            if (options.format.value_or(formatOf(inputName, bytes)) == ExchangeFormat::vcard)
                vcard = std::make_unique<VCardImport>(collector, options);
            else
                csv = std::make_unique<CsvImport>(collector, options);
        }
        if (got == 0) break;
        if (csv) csv->feed(bytes);
        if (vcard) vcard->feed(bytes);
    }
    if (csv) csv->finish();
    if (vcard) vcard->finish();

    const std::int64_t refusals = collector.refusals();
    if (refusals > 0) {
        const auto shownProblems = static_cast<std::int64_t>(options.problemsShown);
        if (refusals > shownProblems) {
            report(formatted(_("... and %lld more"),
                             static_cast<long long>(refusals - shownProblems)));
        }
        summary.refusal = formatted(P_("%lld value does not fit (--fit fits it in): %s",
                                       "%lld values do not fit (--fit fits them in): %s",
                                       static_cast<unsigned long>(refusals)),
                                    static_cast<long long>(refusals), nothing.c_str());
        if (!options.dryRun) throw ToolError(exitStatus::failed, summary.refusal);
    }
    describeReading(collector, records, csv.get(), vcard.get(), summary);
    if (options.dryRun) {
        summary.recordsBefore = old ? old->wholeLength() / addressRecordLength : 0;
        summary.created = !old;
        summary.appended = records.count();
        return summary;
    }
    if (records.count() == 0) return summary;
    records.flush();
    finish(*next, nothing);
    between();

    if (old) {
        place(*next, true, shown, nothing);
        replaced(*old, summary, report);
    } else if (place(*next, false, shown, nothing)) {
        summary.created = true;
    } else {
        ontoAppeared(file, *next, stop, summary, report);
    }
    summary.appended = records.count();
    return summary;
}

}  // namespace kartolino::tools
