#include "records/NameScan.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/AddressRecord.h"

namespace kartolino {

namespace {

constexpr const FieldSpec& firstNameSpec = specOf(Field::firstName);
constexpr const FieldSpec& lastNameSpec = specOf(Field::lastName);

// The 16 bytes read for a name field lie inside the record.
static_assert(firstNameSpec.width() <= FieldMatcher::span &&
              firstNameSpec.offset() + FieldMatcher::span <= addressRecordLength);
static_assert(lastNameSpec.width() <= FieldMatcher::span &&
              lastNameSpec.offset() + FieldMatcher::span <= addressRecordLength);

}  // namespace

FieldMatcher::FieldMatcher(const FieldSpec& place, std::string_view text) noexcept
    : offset_(place.offset()) {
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

bool FieldMatcher::matches(const char* record) const noexcept {
    std::uint64_t bytes[2];
    std::memcpy(bytes, record + offset_, span);
    return possible_ &&
           (((bytes[0] ^ pattern_[0]) & mask_[0]) | ((bytes[1] ^ pattern_[1]) & mask_[1])) == 0;
}

NameScan::NameScan(const AddressFile& file, std::string_view text)
    : file_(file),
      firstName_(firstNameSpec, text),
      lastName_(lastNameSpec, text),
      blockRecords_(std::clamp<std::int64_t>(file.recordCount(), 1, recordsPerBlock)),
      block_(new (blockAlignment) char[blockRecords_ * addressRecordLength]) {}

NameHit NameScan::compare(const char* record) const noexcept {
    if (firstName_.matches(record)) return NameHit::firstName;
    if (lastName_.matches(record)) return NameHit::lastName;
    return NameHit::none;
}

std::int64_t NameScan::next(std::int64_t after, NameHit& hit) {
    for (std::int64_t number = after + 1;; ++number) {
        if (number < blockFirst_ || number >= blockFirst_ + blockCount_) {
            blockFirst_ = number;
            blockCount_ = static_cast<std::int64_t>(file_.recordFile().getBlock(
                number, {block_.get(), blockRecords_ * addressRecordLength}));
            if (blockCount_ == 0) return 0;
        }
        const char* record = block_.get() + (number - blockFirst_) * addressRecordLength;
        hit = compare(record);
        if (hit != NameHit::none) return number;
    }
}

}  // namespace kartolino
