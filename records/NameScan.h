// The scan of the name search, without a screen: the records whose first or last name equals a
// text exactly, from record 1 upwards.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string_view>

#include "records/AddressFile.h"

namespace kartolino {

// Which name of a record equals the text; the first name is tested first.
enum class NameHit { none, firstName, lastName };

// Tests a name field of a record against the typed text: the field without its filling blanks
// equals the text when its first bytes are the text and the rest are blanks, that is when the
// field equals the text blank-filled to the field's width. The test compares 16 bytes at once
// under a mask of the field's width, with no branch on the bytes, so records that begin like
// the text cost no more than the others. A text longer than the field, or one that ends in a
// blank (possible within double quotes), never equals a field without its filling blanks.
class FieldMatcher {
  public:
    static constexpr int span = 16;

    // Pre: `text` is not empty (its last byte is looked at).
    FieldMatcher(const FieldSpec& place, std::string_view text) noexcept;

    bool matches(const char* record) const noexcept;

  private:
    int offset_;
    bool possible_;
    std::uint64_t pattern_[2];
    std::uint64_t mask_[2];
};

// Reads `recordsPerBlock` records with one read and compares them where they lie, so a scan
// touches each byte of the file once and needs the same memory for any file size.
class NameScan {
  public:
    // Pre: `text` is not empty; the dialog returns on an empty answer before it scans.
    NameScan(const AddressFile& file, std::string_view text);

    // The number of the next record after `after` whose name equals the text, and which name
    // it is; 0 at the end of the file.
    std::int64_t next(std::int64_t after, NameHit& hit);

    // 4096 records are a whole number of pages, so every read starts on a page of the file;
    // into a page-aligned block the kernel then copies from the page cache several times faster
    // than into one that is not.
    static constexpr std::size_t recordsPerBlock = 4096;
    static constexpr std::align_val_t blockAlignment{4096};

  private:
    NameHit compare(const char* record) const noexcept;

    struct AlignedDelete {
        void operator()(char* block) const noexcept { ::operator delete[](block, blockAlignment); }
    };
    const AddressFile& file_;
    FieldMatcher firstName_, lastName_;
    std::size_t blockRecords_;
    std::unique_ptr<char[], AlignedDelete> block_;
    std::int64_t blockFirst_ = 0;
    std::int64_t blockCount_ = 0;
};

}  // namespace kartolino
