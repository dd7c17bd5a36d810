// Address files as the tools name and find them: "kunden", "KUNDEN.ETT" or "daten/kunden" is
// the file KUNDEN.ETT of that folder, found in any case as the program finds it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/Files.h"
#include "platform/RecordFile.h"

namespace kartolino::tools {

// The folder of an address file named on the command line, and the name in it (upper case,
// with ".ETT"). Fails with ToolError for a missing folder or a name that the program refuses.
class NamedAddressFile {
  public:
    explicit NamedAddressFile(std::string_view argument);

    Files& files() noexcept { return files_; }
    const std::string& name() const noexcept { return name_; }
    // The name as the folder spells it (the upper-case spelling first where several match);
    // empty when there is no such file.
    std::string existingEntry() const;
    // Opens with the program's own lock: ToolError with exitStatus::fileInUse while a running
    // program holds the file. A missing file is created.
    RecordFile openLocked(const std::string& entry);

  private:
    NamedAddressFile(const std::filesystem::path& folder, std::string_view typedName);

    Files files_;
    std::string name_;
};

// The message for a failure number of the platform's file operations.
std::string failureText(int number);

}  // namespace kartolino::tools
