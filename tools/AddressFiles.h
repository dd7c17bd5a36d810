// Address files as the tools name and find them: "kunden", "KUNDEN.ETT" or "daten/kunden" is
// the file KUNDEN.ETT of that folder, found by the platform's rules, as the program finds it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/Files.h"
#include "platform/RecordFile.h"

namespace kartolino::tools {

// The folder of an address file named on the command line (in UTF-8), and the name in it as
// the program forms it: code page 437, upper case, with ".ETT". Fails with ToolError for a
// missing folder, a name that the program refuses or a character that the code page lacks.
class NamedAddressFile {
  public:
    explicit NamedAddressFile(std::string_view argument);

    Files& files() noexcept { return files_; }
    const std::string& name() const noexcept { return name_; }  // code page 437
    // The name as the folder spells it; empty when there is no such file.
    std::string existingEntry() const { return files_.existingEntry(name_); }
    // The bytes of an entry's name on disk, for the calls that the platform does not make.
    std::string diskName(std::string_view entry) const;

    // Opens for a change, with the program's own lock: ToolError with exitStatus::fileInUse
    // while a running program holds the file. A missing file is created.
    RecordFile openLocked(const std::string& entry);
    // Opens the existing file for reading, with a lock that keeps a writing program away.
    // ToolError for a missing file, one that is no regular file (a FIFO is never opened, so
    // nothing hangs), and, with exitStatus::fileInUse, one that a running program holds.
    RecordFile openForReading();

  private:
    NamedAddressFile(const std::filesystem::path& folder, std::string_view typedName);
    // ToolError where the entry is something other than a regular file, naming what it is.
    void refuseIfNoFile(const std::string& entry) const;
    [[noreturn]] void failedOpen(const std::string& entry, int failureNumber, int access) const;

    Files files_;
    std::string name_;
};

// A name as a message shows it (UTF-8): one that the program formed (code page 437), or one as
// the folder spells it.
std::string shownName(std::string_view name);

// The message for a failure number of the platform's file operations.
std::string failureText(int number);

}  // namespace kartolino::tools
