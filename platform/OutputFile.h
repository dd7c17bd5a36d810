// The file that a companion tool writes its output to, named on its command line, and what the
// name leads to decides how it is written:
// - a regular file or a missing name is replaced whole: the bytes go to a temporary file in the
//   same folder, which is synced and renamed over the name only at commit(), with the mode of
//   the file it replaces (a new one gets 0666 less the umask). Until then, and after any failure
//   or a termination signal, the old file stays as it was and no temporary file is left.
// - a character device or a FIFO is written straight into: it stays what it is.
// - a symbolic link (also a chain of them) is followed, and what it leads to is written as
//   above; a link that leads nowhere gets the file it names. The link stays a link.
// - a folder, a socket, a block device or anything else is refused.
// Every open, write, sync and rename goes through the fault seam under the file name of what
// is written (the name at the end of the links).
#pragma once

#include <string>
#include <string_view>

namespace kartolino {

class OutputFile {
  public:
    // What a name leads to, once its symbolic links are followed.
    enum class Kind {
        standardOutput,
        missing,
        regularFile,
        characterDevice,
        fifo,
        folder,
        socket,
        blockDevice,
        other,
    };

    // Standard output when `name` is empty; nothing is opened yet.
    explicit OutputFile(std::string name);
    ~OutputFile();  // discard()
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // False when the output cannot be written: error() is then the errno, or 0 when kind()
    // is one that is refused.
    bool open();
    // All bytes, or false with error() set and the output discarded.
    bool write(std::string_view bytes);
    // The output complete: a replaced file gets its name (synced, and its folder too), a device
    // or FIFO is let go. False with error() set, the old file then as it was.
    bool commit();
    // Takes back whatever is not committed: the temporary file goes, a replaced file stays as it
    // was. What went straight into a device or FIFO cannot be taken back.
    void discard() noexcept;

    Kind kind() const noexcept { return kind_; }
    int error() const noexcept { return error_; }
    // Whether the output replaces a file whole (else it goes straight into what it names).
    bool replaces() const noexcept { return kind_ == Kind::missing || kind_ == Kind::regularFile; }

  private:
    bool openOnce();
    bool find();
    bool openTemporary();
    void keepModeAndOwner() noexcept;
    bool openStraight();
    bool nameTemporary();
    bool fail(int error) noexcept;
    void closeAll() noexcept;

    std::string name_;         // as given
    std::string target_;       // the path at the end of the links
    std::string targetEntry_;  // its last component, as it stands in the folder
    Kind kind_ = Kind::missing;
    int fd_ = -1;
    // While a file is replaced: its folder, and the temporary file's name there once it has one.
    int folderFd_ = -1;
    std::string folderName_;
    std::string temporary_;
    int slot_ = -1;          // where the signal handler finds the temporary file's name
    bool unnamed_ = false;   // made with O_TMPFILE: it has no name until commit()
    bool handlers_ = false;  // the signal handlers stand for this file
    // The file replaced: its permissions and owner.
    int keptMode_ = -1;
    unsigned keptOwner_ = 0, keptGroup_ = 0;
    int error_ = 0;
};

}  // namespace kartolino
