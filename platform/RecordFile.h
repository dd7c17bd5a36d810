// A file of fixed-length records with one record buffer, as the address files and the name
// memory use it. Records count from 1; record n lies at byte (n - 1) * record length.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kartolino {

class RecordFile {
  public:
    RecordFile() = default;  // a closed file
    RecordFile(RecordFile&& other) noexcept;
    RecordFile& operator=(RecordFile&& other) noexcept;
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;
    ~RecordFile();

    bool isOpen() const noexcept { return fd_ >= 0; }
    // The name as it stands in the directory (in upper case unless the file was there before).
    const std::string& name() const noexcept { return name_; }
    int recordLength() const noexcept { return recordLength_; }
    std::int64_t length() const;  // the file's size in bytes, asked afresh
    std::int64_t recordCount() const { return length() / recordLength_; }

    // The buffer's fields: consecutive widths from its start (longer than the record: 50).
    void defineFields(std::span<const int> widths);
    void defineFields(std::initializer_list<int> widths) {
        defineFields(std::span<const int>(widths.begin(), widths.size()));
    }
    // Field numbers count from 1. Sets the text left-justified, cut or blank-filled.
    void setField(int field, std::string_view text);
    std::string field(int field) const;  // all the field's bytes, blanks kept
    std::span<char> buffer() noexcept { return buffer_; }
    std::span<const char> buffer() const noexcept { return buffer_; }

    // Number below 1: failure 63. A get past the end fills the rest of the buffer with zero
    // bytes and sets the end flag. A put has reached the disk when it returns; one that fails
    // leaves the record all old (one past the old end: the file as long as it was), except
    // that a record rewritten in place whose sync fails keeps its new bytes. A record that
    // would end past the process's file size limit fails at once (61), as on a full disk. A
    // file that is locked only while read or written waits a moment for another copy's read
    // or write, and gives 70 when that copy keeps the file locked.
    void get(std::int64_t n);
    void get();  // the record after the last one read or written, or the one chosen by seek
    void put(std::int64_t n);
    void put();
    void seek(std::int64_t n);
    bool atEnd() const noexcept { return atEnd_; }

    // Reads the whole records from `first` on into `out` with one read (its size should be a
    // multiple of the record length); returns how many whole records it read. The record
    // buffer and the end flag stay as they are.
    std::size_t getBlock(std::int64_t first, std::span<char> out) const;

    void close() noexcept;

    // Keeps other copies from reading and writing a file that is locked only while read or
    // written, until it ends or the file is closed, so that a look at the whole file and what
    // follows from it are one step for them (gets and puts meanwhile do not end it). A file
    // locked while open is kept from them all along. Another copy that keeps the file locked:
    // 70.
    class Hold {
      public:
        explicit Hold(RecordFile& file);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

      private:
        RecordFile& file_;
        int fd_ = -1;  // the descriptor held here; -1: nothing to let go
        bool locked_ = false;
    };

  private:
    friend class Files;
    RecordFile(int fd, std::string name, int recordLength, bool lockEachAccess);

    int fd_ = -1;
    bool lockEachAccess_ = false;
    std::string name_;
    int recordLength_ = 1;
    std::vector<char> buffer_;
    std::vector<char> oldBytes_;     // the bytes a put overwrites, written back when it fails
    bool held_ = false;              // a Hold keeps the file locked
    std::vector<int> fieldOffsets_;  // fieldOffsets_[k] .. fieldOffsets_[k + 1] is field k + 1
    std::int64_t next_ = 1;
    bool atEnd_ = false;
};

}  // namespace kartolino
