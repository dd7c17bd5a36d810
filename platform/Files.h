// The files of the program's current directory: names, record files, deleting and renaming.
// The program forms names in code page 437, with their letters a to z upper-cased; they always
// stay inside the directory. On disk a new name is spelt in UTF-8, as every other program of
// the system spells names. As with the system's own file names, case does not count, umlauts
// included: an existing file whose name matches is the file of that name (its exact spelling
// first where several match), also one whose name is in code page 437 bytes (written by an older
// build or copied from an old disk). Open, delete and rename all find a file by that one rule.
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
    // or 70 where the file may not be written. A file locked while open is the one that the
    // name leads to once the lock is held: a file deleted, renamed or replaced meanwhile by
    // whoever held the lock before is not used.
    RecordFile open(std::string_view name, int recordLength, Locking locking = Locking::whileOpen,
                    Access access = Access::readWrite);

    // The directory entry that a resolved name stands for, spelt as it stands there (the
    // exact spelling first, else the first in byte order of those that match without regard
    // to case); empty when there is none.
    std::string existingEntry(std::string_view resolved) const;

    // Whether the file was opened only for reading (it or its mount may not be written).
    static bool isReadOnly(const RecordFile& file) noexcept;

    // Closes the file and deletes it if it is still empty and its name still leads to it, and
    // to nothing else: the file that an open has just created for a name that was missing.
    // True when it was deleted.
    bool closeAndDeleteIfEmpty(RecordFile& file);

    // Deletes every regular file of the directory that matches; "*" and "?" match within the
    // name and the extension separately, a name without them is the one file that open finds.
    // A file is deleted only while this copy holds the lock that an open takes (`locking` as
    // the file is opened), so that no running copy of the program loses what it stores. No
    // match: 53; a match that may not be deleted: 75; one in use by another copy: 70. The
    // others go all the same; the first refusal is reported afterwards.
    void deleteFiles(std::string_view pattern, Locking locking = Locking::whileOpen);

    // Never replaces an existing file (a new name that matches one in any case exists). Old
    // name missing: 53; new name exists: 58; wildcard: 64; the file in use by another copy:
    // 70. The new name is created in upper case, spelt in UTF-8 as a new file is.
    void renameFile(std::string_view oldName, std::string_view newName);

    int descriptor() const noexcept { return dirFd_; }

  private:
    std::filesystem::path directory_;
    int dirFd_ = -1;
};

// Letters a to z upper-cased; umlauts and every other byte stay.
std::string upperCased(std::string_view text);

// The spelling on disk of a name that the program formed (code page 437): its UTF-8 form.
std::string diskSpelling(std::string_view name);

// A directory entry's name as the program sees it, in code page 437: the characters of UTF-8
// that the code page has all of, else the entry's bytes themselves.
std::string programSpelling(std::string_view entry);

// Whether a directory entry is named by `pattern` (resolved): both read in code page 437 and
// compared without regard to case (a to z and the letter pairs ü Ü, ä Ä, ö Ö, é É, ç Ç, å Å,
// æ Æ, ñ Ñ). "*" and "?" match within the name and the extension separately; a name with more
// than one dot is no name of this program's kind and matches no pattern.
bool nameMatches(std::string_view pattern, std::string_view entry);

// The extension of every address file, and the file name of what the user typed for one.
inline constexpr std::string_view addressFileExtension = ".ETT";
std::string addressFileName(std::string_view typedName);

// Maps an errno value to the program's failure number; `fallback` for values it does not know.
int failureForErrno(int error, int fallback = 57) noexcept;

}  // namespace kartolino
