// A fresh directory per test, removed with everything in it afterwards, and small helpers to
// put files there and look at them without going through the program's own file code.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>

namespace kartolino::test {

struct TempDirectory {
    std::filesystem::path path;

    TempDirectory() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kartolino-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TempDirectory() {
        std::error_code ignored;
        // A test may have taken the write permission away to see a refusal.
        std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path, ignored);
    }
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    std::filesystem::path operator/(std::string_view name) const { return path / name; }
    bool exists(std::string_view name) const { return std::filesystem::exists(path / name); }
    void write(std::string_view name, const std::string& bytes) const {
        std::ofstream(path / name, std::ios::binary) << bytes;
    }
    std::string read(std::string_view name) const {
        std::ifstream in(path / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The names of everything in the directory, spelt as they stand there.
    std::set<std::string> names() const {
        std::set<std::string> out;
        for (const auto& entry : std::filesystem::directory_iterator(path))
            out.insert(entry.path().filename().string());
        return out;
    }
};

// Makes a file immutable while it lives: it can be neither written nor deleted, not even by
// root, which ignores permission bits. `active` is false where the file system or the rights
// do not allow it; the test then skips.
class ImmutableFile {
  public:
    explicit ImmutableFile(const std::filesystem::path& file)
        : fd_(::open(file.c_str(), O_RDONLY | O_CLOEXEC)) {
        int flags = 0;
        if (fd_ < 0 || ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) != 0) return;
        flags |= FS_IMMUTABLE_FL;
        active_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ~ImmutableFile() {
        int flags = 0;
        if (active_ && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
        }
        if (fd_ >= 0) ::close(fd_);
    }
    ImmutableFile(const ImmutableFile&) = delete;
    ImmutableFile& operator=(const ImmutableFile&) = delete;

    bool active() const noexcept { return active_; }

  private:
    int fd_;
    bool active_ = false;
};

}  // namespace kartolino::test
