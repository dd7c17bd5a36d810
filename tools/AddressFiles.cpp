#include "tools/AddressFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/AddressFileReplacement.h"
#include "platform/AddressRecord.h"
#include "platform/Cp437.h"
#include "platform/Failure.h"
#include "tools/CommandLine.h"
#include "tools/ShownValue.h"
#include "tools/Translation.h"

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

[[noreturn]] void badName(std::string_view typedName) {
    throw ToolError(exitStatus::usage,
                    formatted(_("\"%s\" is no name of an address file: at most 8 characters, "
                                "none of \" + , : ; < = > [ ] | / \\ . * ?"),
                              shownValue(typedName).c_str()));
}

// The typed name (UTF-8) in code page 437, as the program would have it from the keyboard.
std::string codePageName(std::string_view typedName) {
    std::string name;
    for (std::size_t pos = 0; pos < typedName.size();) {
        const std::size_t start = pos;
        const std::optional<std::uint8_t> byte = cp437::byteOf(cp437::decodeUtf8(typedName, pos));
        if (!byte) {
            throw ToolError(
                exitStatus::usage,
                formatted(_("\"%s\" holds \"%s\", which code page 437 lacks: no name of an "
                            "address file"),
                          shownValue(typedName).c_str(),
                          shownValue(typedName.substr(start, pos - start)).c_str()));
        }
        name += static_cast<char>(*byte);
    }
    return name;
}

// The message for a directory entry that is no regular file: "%s is a FIFO ...".
const char* noFileMessage(mode_t mode) noexcept {
    if (S_ISFIFO(mode)) return _("%s is a FIFO, not an address file");
    if (S_ISDIR(mode)) return _("%s is a folder, not an address file");
    if (S_ISCHR(mode)) return _("%s is a character device, not an address file");
    if (S_ISBLK(mode)) return _("%s is a block device, not an address file");
    if (S_ISSOCK(mode)) return _("%s is a socket, not an address file");
    return _("%s is no regular file, not an address file");
}

}  // namespace

NamedAddressFile::NamedAddressFile(std::string_view argument)
    : NamedAddressFile(folderOf(argument), typedNameOf(argument)) {}

NamedAddressFile::NamedAddressFile(const std::filesystem::path& folder,
                                   std::string_view typedName) try
    : files_(folder) {
    const std::string name = codePageName(typedName);
    if (name.empty() || name.find_first_of(".*?") != std::string::npos) badName(typedName);
    name_ = files_.resolveName(addressFileName(name));
} catch (const Failure& f) {
    if (f.number() == failure::badFileName) badName(typedName);
    throw ToolError(exitStatus::failed, folder.string() + ": " + failureText(f.number()));
}

std::string NamedAddressFile::diskName(std::string_view entry) const {
    return diskNameOf(files_.descriptor(), entry);
}

void NamedAddressFile::refuseIfNoFile(const std::string& entry) const {
    const std::string onDisk = diskName(entry);
    struct stat st {};
    if (::fstatat(files_.descriptor(), onDisk.c_str(), &st, 0) == 0) {
        if (S_ISREG(st.st_mode)) return;
        throw ToolError(exitStatus::failed,
                        formatted(noFileMessage(st.st_mode), shownName(entry).c_str()));
    }
    if (errno == ENOENT &&
        ::fstatat(files_.descriptor(), onDisk.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        throw ToolError(exitStatus::failed,
                        formatted(_("%s is a symbolic link that leads nowhere, not an address "
                                    "file"),
                                  shownName(entry).c_str()));
    }
}

void NamedAddressFile::failedOpen(const std::string& entry, int failureNumber, int access) const {
    // 70 is both a file that may not be used so and one that a running copy has locked.
    if (failureNumber == failure::writeProtected &&
        ::faccessat(files_.descriptor(), diskName(entry).c_str(), access, 0) == 0) {
        throw ToolError(exitStatus::fileInUse,
                        formatted(_("%s is in use by a running KARTOLINO: leave the function that "
                                    "works on it and try again"),
                                  shownName(entry).c_str()));
    }
    // Something other than a file may have taken the name since it was looked at.
    if (failureNumber == failure::pathNotFound) refuseIfNoFile(entry);
    throw ToolError(exitStatus::failed, shownName(entry) + ": " + failureText(failureNumber));
}

RecordFile NamedAddressFile::openLocked(const std::string& entry) {
    refuseIfNoFile(entry);
    try {
        return files_.open(name_, addressRecordLength);
    } catch (const Failure& f) {
        failedOpen(entry, f.number(), W_OK);
    }
}

RecordFile NamedAddressFile::openForReading() {
    const std::string entry = existingEntry();
    if (entry.empty()) {
        throw ToolError(exitStatus::failed,
                        formatted(_("there is no address file %s in %s"), shownName(name_).c_str(),
                                  files_.directory().c_str()));
    }
    // Looked at before it is opened: a FIFO's open would wait for a writer, a device's may do
    // something of its own.
    refuseIfNoFile(entry);
    try {
        return files_.open(name_, addressRecordLength, Files::Locking::whileOpen,
                           Files::Access::readOnly);
    } catch (const Failure& f) {
        failedOpen(entry, f.number(), R_OK);
    }
}

std::string shownName(std::string_view name) {
    return shownValue(cp437::toUtf8(programSpelling(name)), 80);
}

std::string failureText(int number) {
    switch (number) {
        case failure::diskFull:
            return _("the disk is full");
        case failure::badFileName:
            return _("bad file name");
        case failure::writeProtected:
            return _("write-protected");
        case failure::fileNotFound:
            return _("no such file");
        case failure::pathNotFound:
            return _("no such folder");
        case failure::deviceIoError:
            return _("input/output error");
        default:
            return formatted(_("failure %d"), number);
    }
}

}  // namespace kartolino::tools
