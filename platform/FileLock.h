// The lock of a whole file that keeps other running copies of the program, and the tools, away
// from it. It belongs to the process: the program may open a file twice, and closing any of its
// descriptors of the file lets go of the lock.
#pragma once

#include <string_view>

namespace kartolino::filelock {

enum class Outcome {
    taken,          // the lock is held
    unsupported,    // the file system has no locks: the file is used unlocked
    heldByAnother,  // another copy holds a lock that keeps this one out
};

// Takes a reading (F_RDLCK: other readers may come in, writers stay out) or a writing lock
// (F_WRLCK) through the fault seam under the file's `name`. A copy that locks a file only
// while it reads or writes a record lets go within moments: `waitAMoment` tries again for a
// second, and a termination signal ends the waiting.
Outcome lockWholeFile(int fd, std::string_view name, short type, bool waitAMoment);
void unlockWholeFile(int fd) noexcept;

}  // namespace kartolino::filelock
