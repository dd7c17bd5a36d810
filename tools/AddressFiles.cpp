#include "tools/AddressFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "platform/AddressRecord.h"
#include "platform/Failure.h"
#include "tools/CommandLine.h"

namespace kartolino::tools {

namespace {

std::filesystem::path folderOf(std::string_view argument) {
    std::filesystem::path path{std::string(argument)};
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

// The name without its folder and without ".ETT" in any case.
std::string typedNameOf(std::string_view argument) {
    std::string base = std::filesystem::path{std::string(argument)}.filename().string();
    const std::string extension(addressFileExtension);
    if (base.size() > extension.size() &&
        upperCased(base.substr(base.size() - extension.size())) == extension) {
        base.resize(base.size() - extension.size());
    }
    return base;
}

}  // namespace

NamedAddressFile::NamedAddressFile(std::string_view argument)
    : NamedAddressFile(folderOf(argument), typedNameOf(argument)) {}

NamedAddressFile::NamedAddressFile(const std::filesystem::path& folder,
                                   std::string_view typedName) try
    : files_(folder) {
    if (typedName.empty() || typedName.find_first_of(".*?") != std::string_view::npos) {
        throw Failure(failure::badFileName);
    }
    name_ = files_.resolveName(addressFileName(typedName));
} catch (const Failure& f) {
    if (f.number() == failure::badFileName) {
        throw ToolError(exitStatus::usage,
                        "\"" + std::string(typedName) +
                            "\" is no name of an address file: at most 8 characters, none of "
                            "\" + , : ; < = > [ ] | / \\ . * ?");
    }
    throw ToolError(exitStatus::failed, folder.string() + ": " + failureText(f.number()));
}

std::string NamedAddressFile::existingEntry() const {
    struct stat st {};
    if (::fstatat(files_.descriptor(), name_.c_str(), &st, 0) == 0) return name_;
    int listFd = ::openat(files_.descriptor(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return {};
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(listFd), ::closedir);
    if (!dir) {
        ::close(listFd);
        return {};
    }
    std::string found;
    while (const dirent* entry = ::readdir(dir.get())) {
        std::string spelt = entry->d_name;
        if (upperCased(spelt) == name_ && (found.empty() || spelt < found)) found = spelt;
    }
    return found;
}

RecordFile NamedAddressFile::openLocked(const std::string& entry) {
    try {
        return files_.open(entry, addressRecordLength);
    } catch (const Failure& f) {
        // 70 is both a file that may not be written and one that a running copy has locked.
        if (f.number() == failure::writeProtected &&
            ::faccessat(files_.descriptor(), entry.c_str(), W_OK, 0) == 0) {
            throw ToolError(exitStatus::fileInUse,
                            entry +
                                " is in use by a running KARTOLINO: leave the function that "
                                "works on it and try again");
        }
        throw ToolError(exitStatus::failed, entry + ": " + failureText(f.number()));
    }
}

std::string failureText(int number) {
    switch (number) {
        case failure::diskFull:
            return "the disk is full";
        case failure::badFileName:
            return "bad file name";
        case failure::writeProtected:
            return "write-protected";
        case failure::pathNotFound:
            return "no such folder";
        case failure::deviceIoError:
            return "input/output error";
        default:
            return "failure " + std::to_string(number);
    }
}

}  // namespace kartolino::tools
