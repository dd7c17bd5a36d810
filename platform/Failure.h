// Every failure of a platform service is one exception that carries the failure's number. The
// error trap's loop is where the program deals with it. The few other places that catch one
// tidy up and pass it on, or end with it: the printer channel closes a port that failed and
// throws again; a print job drops the failure of its close while another exception is already
// on its way; the name memory, when the put of a new name fails, deletes itself if it is empty
// and throws again; main() reports one that comes before the trap runs or fails the trap
// itself again and again ("KARTOLINO: Fehler N", status 1). The companion tools turn one into
// a message and their exit status.
#pragma once

#include <exception>
#include <string>

namespace kartolino {

namespace failure {
inline constexpr int badArgument = 5;
inline constexpr int outOfMemory = 7;
inline constexpr int printerNotReady = 24;
inline constexpr int printerWriteFault = 25;
inline constexpr int printerOutOfPaper = 27;
inline constexpr int fieldOverflow = 50;
inline constexpr int fileNotFound = 53;
inline constexpr int deviceIoError = 57;
inline constexpr int fileExists = 58;
inline constexpr int diskFull = 61;
inline constexpr int badRecordNumber = 63;
inline constexpr int badFileName = 64;
inline constexpr int noPrinterPort = 68;
inline constexpr int writeProtected = 70;  // also: the file is in use by another copy
inline constexpr int driveNotReady = 71;
inline constexpr int unreadableMedium = 72;
inline constexpr int renameAcrossDrives = 74;
inline constexpr int accessDenied = 75;
inline constexpr int pathNotFound = 76;
}  // namespace failure

class Failure : public std::exception {
  public:
    explicit Failure(int number) noexcept : number_(number) {}
    int number() const noexcept { return number_; }
    const char* what() const noexcept override { return "kartolino failure"; }

  private:
    int number_;
};

// Ends the program: thrown by the platform for Ctrl+C ("*Break*"), for a termination signal,
// and by the quit confirmation. main() restores the terminal, prints `message` and exits.
struct ProgramExit {
    int status = 0;
    std::string message;
};

}  // namespace kartolino
