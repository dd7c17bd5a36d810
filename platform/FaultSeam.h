// The seam between the platform services and the system calls they make for files, the printer
// and the shell. A test plans that an operation fails with a chosen errno, at once, at its n-th
// call or from then on, or that a write moves only part of its bytes, and counts the calls; the
// program then takes the path it takes when the system itself refuses. With no plan in force a call
// site costs one test of a flag.
#pragma once

#include <cerrno>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace kartolino::faults {

enum class Operation {
    open,          // opening or creating a record file
    read,          // reading records (pread)
    write,         // writing a record (pwrite)
    sync,          // bringing a written record to the disk (fdatasync)
    truncate,      // taking back a record that did not fit
    remove,        // deleting a file (unlinkat)
    rename,        // renaming a file, or naming a file that has no name yet (link)
    list,          // reading the names of the directory
    lock,          // taking the lock of a file (fcntl F_SETLK) that keeps other copies away
    printerOpen,   // opening the printer port: spool file, device or print command
    printerWrite,  // bytes to the printer port
    printerClose,  // closing the printer port (a print command's exit status)
    shellStart,    // starting the command interpreter
    copy,          // copying a file's bytes inside the kernel (shared blocks, copy_file_range)
};
inline constexpr int operationCount = static_cast<int>(Operation::copy) + 1;

namespace detail {
extern bool planned;
// `size`, where given, is the number of bytes that the call is to move; a plan may cut it down.
int injectedWhenPlanned(Operation operation, std::string_view target,
                        std::size_t* size = nullptr) noexcept;
}  // namespace detail

// The errno with which this call of `operation` is to fail, 0 when it is to run. `target` is the
// name of the file as it stands in the directory, or the command line, where the call has one.
inline int injected(Operation operation, std::string_view target = {}) noexcept {
    if (!detail::planned) [[likely]]
        return 0;
    return detail::injectedWhenPlanned(operation, target);
}

// Runs the system call, or, when a failure is planned for it, sets errno and returns -1 as a
// refused call does.
template <typename SystemCall>
auto call(Operation operation, std::string_view target, SystemCall&& systemCall) {
    if (const int error = injected(operation, target)) [[unlikely]] {
        errno = error;
        return static_cast<decltype(systemCall())>(-1);
    }
    return systemCall();
}

// As `call`, for a call that moves up to `size` bytes: `systemCall` gets the number of bytes to
// move, which a plan may have cut down (a short write, as when the disk fills up in the middle
// of a record).
template <typename SystemCall>
auto callMoving(Operation operation, std::string_view target, std::size_t size,
                SystemCall&& systemCall) {
    if (detail::planned) [[unlikely]] {
        if (const int error = detail::injectedWhenPlanned(operation, target, &size)) {
            errno = error;
            return static_cast<decltype(systemCall(size))>(-1);
        }
    }
    return systemCall(size);
}

// The result of a call that has run, or -1 with errno set when a failure is planned for it: for
// calls whose work is done however they end (a close lets go of the descriptor in any case).
template <typename Result>
Result reported(Operation operation, std::string_view target, Result result) {
    if (const int error = injected(operation, target)) [[unlikely]] {
        errno = error;
        return static_cast<Result>(-1);
    }
    return result;
}

// For tests. Calls are counted from the first plan on, per operation and per target; `nthCall`
// counts from 1 among the calls after the plan was made (1: the next call). An empty target
// stands for every target.
void failAt(Operation operation, int nthCall, int error, std::string_view target = {});
void failFrom(Operation operation, int nthCall, int error, std::string_view target = {});
// The n-th call of an operation that moves bytes moves at most `bytes` of them and succeeds.
void shortenAt(Operation operation, int nthCall, std::size_t bytes, std::string_view target = {});
void startCounting();
// Called each time a planned failure is given out, before the call site takes its failure path:
// a test looks at the screen as the failure finds it.
void whenInjected(std::function<void(Operation)> observer);
int calls(Operation operation, std::string_view target = {});
void reset();  // nothing planned, nothing counted

// A plan for one test: counting from its start, everything forgotten at its end.
class FaultPlan {
  public:
    FaultPlan() {
        reset();
        startCounting();
    }
    ~FaultPlan() { reset(); }
    FaultPlan(const FaultPlan&) = delete;
    FaultPlan& operator=(const FaultPlan&) = delete;

    FaultPlan& failAt(Operation operation, int nthCall, int error, std::string_view target = {}) {
        faults::failAt(operation, nthCall, error, target);
        return *this;
    }
    FaultPlan& failFrom(Operation operation, int nthCall, int error, std::string_view target = {}) {
        faults::failFrom(operation, nthCall, error, target);
        return *this;
    }
    FaultPlan& shortenAt(Operation operation, int nthCall, std::size_t bytes,
                         std::string_view target = {}) {
        faults::shortenAt(operation, nthCall, bytes, target);
        return *this;
    }
    FaultPlan& whenInjected(std::function<void(Operation)> observer) {
        faults::whenInjected(std::move(observer));
        return *this;
    }
    int calls(Operation operation, std::string_view target = {}) const {
        return faults::calls(operation, target);
    }
};

// The operation's name, for the messages of tests.
std::string nameOf(Operation operation);

}  // namespace kartolino::faults
