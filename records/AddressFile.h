// An address file: 295-byte records numbered from 1, no header; recordCount is the length
// divided by 295, a shorter tail is no record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Files.h"
#include "platform/RecordFile.h"
#include "records/FieldLayout.h"

namespace kartolino {

class AddressFile {
  public:
    AddressFile() = default;
    // Opens (a missing file is created empty) with the record buffer split into the fields.
    // A screen that only shows addresses opens with `readWriteElseReadOnly`, so that a file
    // that may not be written can still be read.
    static AddressFile open(Files& files, std::string_view fileName,
                            Files::Access access = Files::Access::readWrite);

    bool isOpen() const noexcept { return file_.isOpen(); }
    bool isReadOnly() const noexcept { return Files::isReadOnly(file_); }
    const std::string& name() const noexcept { return file_.name(); }
    std::int64_t length() const { return file_.length(); }
    std::int64_t recordCount() const { return file_.recordCount(); }

    void read(std::int64_t number) { file_.get(number); }   // into the record buffer
    void write(std::int64_t number) { file_.put(number); }  // the buffer, on disk at return

    std::string field(Field f) const { return file_.field(static_cast<int>(f)); }
    std::string trimmed(Field f) const;  // without the filling blanks
    void setField(Field f, std::string_view text) { file_.setField(static_cast<int>(f), text); }

    RecordFile& recordFile() noexcept { return file_; }
    const RecordFile& recordFile() const noexcept { return file_; }
    void close() noexcept { file_.close(); }

  private:
    explicit AddressFile(RecordFile file) : file_(std::move(file)) {}
    RecordFile file_;
};

// Trailing blanks removed (bytes 0x20 only).
std::string trimTrailingBlanks(std::string_view text);

}  // namespace kartolino
