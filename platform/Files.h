// The files of the program's current directory: names, record files, deleting and renaming.
// Names have their letters a to z upper-cased and always stay inside the directory.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/RecordFile.h"

namespace kartolino {

class Files {
  public:
    // The directory that holds the address files (the current directory in the program).
    explicit Files(const std::filesystem::path& directory = ".");
    Files(const Files&) = delete;
    Files& operator=(const Files&) = delete;
    ~Files();

    const std::filesystem::path& directory() const noexcept { return directory_; }

    // The name as the file system gets it: a to z upper-cased. Refused with 64: more than 8
    // characters before an extension's dot, two dots, a control character, one of
    // " + , : ; < = > [ ] | and the path separators / and \.
    std::string resolveName(std::string_view name) const;

    // Opens for reading and writing; a missing file is created empty. While it is open the
    // file is locked: another running copy of the program gets 70.
    RecordFile open(std::string_view name, int recordLength);

    // Deletes every regular file of the directory that matches; "*" and "?" match within the
    // name and the extension separately. No match: 53; a match that may not be deleted: 75.
    void deleteFiles(std::string_view pattern);

    // Never replaces an existing file. Old name missing: 53; new name exists: 58; wildcard: 64.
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
