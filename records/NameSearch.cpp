#include "records/NameSearch.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "platform/Console.h"
#include "platform/Cp437.h"
#include "screen/ScreenKit.h"

namespace kartolino {

namespace {

// The scan reads this many records with one read and compares them where they lie, so a
// search touches each byte of the file once and needs the same memory for any file size.
// 4096 records are a whole number of pages, so every read starts on a page of the file; into a
// page-aligned block the kernel then copies from the page cache several times faster than
// into one that is not.
constexpr std::size_t recordsPerBlock = 4096;
constexpr std::align_val_t blockAlignment{4096};

constexpr const FieldSpec& firstNameSpec = specOf(Field::firstName);
constexpr const FieldSpec& lastNameSpec = specOf(Field::lastName);

// Tests a name field of a record against the typed text: the field without its filling blanks
// equals the text when its first bytes are the text and the rest are blanks, that is when the
// field equals the text blank-filled to the field's width. The test compares 16 bytes at once
// under a mask of the field's width, with no branch on the bytes, so records that begin like
// the text cost no more than the others. A text longer than the field, or one that ends in a
// blank (possible within double quotes), never equals a field without its filling blanks.
class FieldMatcher {
  public:
    static constexpr int span = 16;

    FieldMatcher(const FieldSpec& place, std::string_view text) noexcept : offset_(place.offset()) {
        const auto width = static_cast<std::size_t>(place.width());
        possible_ = text.size() <= width && text.back() != ' ';
        std::array<char, span> pattern{}, mask{};
        for (std::size_t i = 0; i < width; ++i) {
            pattern[i] = i < text.size() ? text[i] : ' ';
            mask[i] = '\xFF';
        }
        std::memcpy(pattern_, pattern.data(), span);
        std::memcpy(mask_, mask.data(), span);
    }

    bool matches(const char* record) const noexcept {
        std::uint64_t bytes[2];
        std::memcpy(bytes, record + offset_, span);
        return possible_ &&
               (((bytes[0] ^ pattern_[0]) & mask_[0]) | ((bytes[1] ^ pattern_[1]) & mask_[1])) == 0;
    }

  private:
    int offset_;
    bool possible_;
    std::uint64_t pattern_[2];
    std::uint64_t mask_[2];
};

// The 16 bytes read for a name field lie inside the record.
static_assert(firstNameSpec.width() <= FieldMatcher::span &&
              firstNameSpec.offset() + FieldMatcher::span <= addressRecordLength);
static_assert(lastNameSpec.width() <= FieldMatcher::span &&
              lastNameSpec.offset() + FieldMatcher::span <= addressRecordLength);

enum class Hit { none, firstName, lastName };

// The first name is tested before the last name.
class NameMatcher {
  public:
    explicit NameMatcher(std::string_view text) noexcept
        : firstName_(firstNameSpec, text), lastName_(lastNameSpec, text) {}

    Hit compare(const char* record) const noexcept {
        if (firstName_.matches(record)) return Hit::firstName;
        if (lastName_.matches(record)) return Hit::lastName;
        return Hit::none;
    }

  private:
    FieldMatcher firstName_, lastName_;
};

// The records from record 1 upwards, a block at a time, each compared in the block.
class Scan {
  public:
    Scan(const AddressFile& file, std::string_view text)
        : file_(file),
          matcher_(text),
          blockRecords_(std::clamp<std::int64_t>(file.recordCount(), 1, recordsPerBlock)),
          block_(new (blockAlignment) char[blockRecords_ * addressRecordLength]) {}

    // The number of the next record after `after` that matches, and how; 0 at the end.
    std::int64_t next(std::int64_t after, Hit& hit) {
        for (std::int64_t number = after + 1;; ++number) {
            if (number < blockFirst_ || number >= blockFirst_ + blockCount_) {
                blockFirst_ = number;
                blockCount_ = static_cast<std::int64_t>(file_.recordFile().getBlock(
                    number, {block_.get(), blockRecords_ * addressRecordLength}));
                if (blockCount_ == 0) return 0;
            }
            const char* record = block_.get() + (number - blockFirst_) * addressRecordLength;
            hit = matcher_.compare(record);
            if (hit != Hit::none) return number;
        }
    }

  private:
    const AddressFile& file_;
    NameMatcher matcher_;
    struct AlignedDelete {
        void operator()(char* block) const noexcept { ::operator delete[](block, blockAlignment); }
    };
    std::size_t blockRecords_;
    std::unique_ptr<char[], AlignedDelete> block_;
    std::int64_t blockFirst_ = 0;
    std::int64_t blockCount_ = 0;
};

}  // namespace

void searchByName(Context& context, AddressFile& file, std::int64_t& recordNumber) {
    Console& console = context.console;
    console.clear();
    console.setColours(0, 7);
    drawShadowWindow(console, 18, 6, 63, 18, darkShadow);
    console.locate(7, 27);
    console.printLine("A D R E S S E   S U C H E N"_cp);
    console.locate(8, 19);
    console.printLine(std::string(43, "═"_cp.front()));
    console.locate(17, 26);
    console.printLine("< CR >  Abbrechen"_cp);
    console.locate(9, 22);
    console.printLine("Eingabe Name oder"_cp);
    console.locate(10, 22);
    const std::string text = console.readLine("Vorname der Person :"_cp);
    if (text.empty()) return;

    Scan scan(file, text);
    recordNumber = 0;
    for (;;) {
        Hit hit = Hit::none;
        recordNumber = scan.next(recordNumber, hit);
        if (recordNumber == 0) {
            console.locate(21, 30);
            console.printLine(" Name nicht gefunden "_cp);
            pauseSeconds(console, 1);
            recordNumber = 1;
            return;
        }
        file.read(recordNumber);
        console.locate(12, 22);
        console.print(hit == Hit::firstName ? "Gefunden   :"_cp : "Gefunden    :"_cp);
        console.printLine(file.trimmed(Field::firstName) + " " + file.trimmed(Field::lastName));
        console.locate(13, 35);
        console.printLine(file.trimmed(Field::city));
        console.locate(15, 22);
        console.printLine(std::string("«"_cp) + text + std::string("»  weiter suchen  < J/N>"_cp));
        Key key = console.readKey();
        if (key != "J" && key != "j") return;
        console.locate(12, 32);
        console.print(std::string(30, ' '));
        console.locate(13, 35);
        console.print(std::string(17, ' '));
    }
}

}  // namespace kartolino
