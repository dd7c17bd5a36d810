// The files of the program's current directory: names, record files, deleting and renaming.
// Names have their letters a to z upper-cased and always stay inside the directory. As with the
// system's own file names, case does not count: an existing file whose name matches in any case
// is the file of that name (the upper-case spelling first where several match), and a new file
// is created in upper case. Open, delete and rename all find a file by that one rule.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/RecordFile.h"

namespace kartolino {

class Files {
  public:
    // The directory that holds the address files (the current directory in the program).
    // From here on a write that crosses the process's file size limit fails (as on a full
    // disk) instead of ending the program.
    explicit Files(const std::filesystem::path& directory = ".");
    Files(const Files&) = delete;
    Files& operator=(const Files&) = delete;
    ~Files();

    const std::filesystem::path& directory() const noexcept { return directory_; }

    // The name as the file system gets it: a to z upper-cased. Refused with 64: more than 8
    // characters before an extension's dot, two dots, a control character, one of
    // " + , : ; < = > [ ] | and the path separators / and \.
    std::string resolveName(std::string_view name) const;

    // How a file keeps other running copies of the program away: an address file for as long
    // as it is open (another copy's open gets 70), the name memory only while one of its
    // records is read or written, so that copies in one folder can work on different files.
    enum class Locking { whileOpen, whileReadOrWritten };

    // What an open may do with the file. `readWrite` creates a missing file; `readOnly` only
    // reads an existing one (a missing one: 53) and shares it with other readers, while a
    // copy that writes keeps it away (70); `readWriteElseReadOnly` is `readWrite` where the file
    // may be written and `readOnly` where it may not (a read-only file or mount).
    enum class Access { readWrite, readOnly, readWriteElseReadOnly };

    // Opens for reading and writing; a missing file is created empty. A name that exists but
    // leads to nothing that can be opened (a dangling symbolic link, a directory) fails: 76,
    // or 70 where the file may not be written.
    RecordFile open(std::string_view name, int recordLength, Locking locking = Locking::whileOpen,
                    Access access = Access::readWrite);

    // The directory entry that a resolved name stands for, spelt as it stands there (the
    // exact spelling first, else the first in byte order of those that match without regard
    // to case); empty when there is none.
    std::string existingEntry(std::string_view resolved) const;

    // Closes the file and deletes it if it is still empty and its name still leads to it, and
    // to nothing else: the file that an open has just created for a name that was missing.
    // True when it was deleted.
    bool closeAndDeleteIfEmpty(RecordFile& file);

    // Deletes every regular file of the directory that matches; "*" and "?" match within the
    // name and the extension separately, a name without them is the one file that open finds.
    // No match: 53; a match that may not be deleted: 75.
    void deleteFiles(std::string_view pattern);

    // Never replaces an existing file (a new name that matches one in any case exists). Old
    // name missing: 53; new name exists: 58; wildcard: 64. The new name is given in upper case.
    void renameFile(std::string_view oldName, std::string_view newName);

    int descriptor() const noexcept { return dirFd_; }

  private:
    std::filesystem::path directory_;
    int dirFd_ = -1;
};

// Letters a to z upper-cased; umlauts and every other byte stay.
std::string upperCased(std::string_view text);

// The extension of every address file, and the file name of what the user typed for one.
inline constexpr std::string_view addressFileExtension = ".ETT";
std::string addressFileName(std::string_view typedName);

// Maps an errno value to the program's failure number; `fallback` for values it does not know.
int failureForErrno(int error, int fallback = 57) noexcept;

}  // namespace kartolino
