// A new version of an address file, built beside it in its folder and put in its place by one
// rename: whatever ends the work before that moment (a signal, SIGKILL, a full disk, a file
// size limit, a failing disk) leaves the old file exactly as it was, and whoever opens the
// name finds either the old file or the whole new one. For a missing address file the new
// one gets the name only once it holds everything. Every call on the new file goes through
// the fault seam.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace kartolino {

// The bytes on disk of a name as Files gives it (code page 437): those bytes where the folder
// holds a file of that spelling, else their UTF-8 spelling, which a new file gets.
std::string diskNameOf(int folderFd, std::string_view name);

// Takes the lock with which the program keeps other running copies away from an address file
// that it has open: a writing lock of the whole file, held by this process until it closes
// any descriptor of the file. 0, or -1 with errno set (EAGAIN or EACCES: another process holds
// the file). A file system without locks counts as locked.
int lockAsAddressFile(int fd) noexcept;

class AddressFileReplacement {
  public:
    // For the file `diskName` of the folder `folderFd`, which stays open meanwhile.
    AddressFileReplacement(int folderFd, std::string diskName) noexcept;
    ~AddressFileReplacement();  // a new file that is not in place goes, hidden name and all
    AddressFileReplacement(const AddressFileReplacement&) = delete;
    AddressFileReplacement& operator=(const AddressFileReplacement&) = delete;

    // Makes the new, empty file: without a name where the file system allows (O_TMPFILE),
    // else as ".NAME.ETT.XXXXXX", locked at once, so that a later build can tell it from one
    // that a killed build left behind; those are removed first. It will take the mode and
    // owner of `model` (-1: those of a new address file). 0, or -1 with errno set.
    int begin(int model);

    int descriptor() const noexcept { return fd_; }
    // The name by which the fault seam knows the new file: its hidden name, or none.
    const std::string& seamName() const noexcept { return hidden_; }
    off_t length() const noexcept { return length_; }

    // Append to the new file: 0, or -1 with errno set.
    int append(const void* bytes, std::size_t size) noexcept;
    // `length` bytes of `from` from `offset` on: the blocks shared where the file system can
    // (into the still empty file, from the start of `from`), else copied inside the kernel,
    // else read and written. `between` is called between steps (it may throw to stop).
    int copyFrom(int from, std::string_view fromName, off_t offset, off_t length,
                 const std::function<void()>& between);

    // Gives the new file its mode and owner, brings it to the disk and locks it as an address
    // file: from here on it is complete. 0, or -1 with errno set.
    int finish() noexcept;
    // Pre: finish(). Puts the new file in the place of the old one (renamed over its name),
    // and the folder to the disk. 0, or -1 with errno set; placed() tells whether the rename
    // was done (then only the folder's sync failed).
    int replace() noexcept;
    // Pre: finish(). For a missing address file: the new one gets its name, never replacing a
    // file that has it meanwhile (-1, EEXIST). 0, or -1 with errno set, as replace().
    int create() noexcept;
    bool placed() const noexcept { return placed_; }

  private:
    void removeLeftBehind() noexcept;
    int makeHidden() noexcept;
    int nameHidden() noexcept;
    int moveToHidden() noexcept;
    int syncFolder() noexcept;
    void swap(AddressFileReplacement& other) noexcept;

    int folderFd_;
    std::string diskName_;
    int fd_ = -1;
    std::string hidden_;  // the new file's name while it has one of its own
    off_t length_ = 0;
    mode_t mode_ = 0666;
    uid_t owner_ = static_cast<uid_t>(-1);  // -1: as made
    gid_t group_ = static_cast<gid_t>(-1);
    bool placed_ = false;
};

}  // namespace kartolino
