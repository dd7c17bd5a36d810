#include "platform/FaultSeam.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

namespace kartolino::faults {

namespace detail {
bool planned = false;
}  // namespace detail

namespace {

struct PlannedFailure {
    Operation operation;
    std::string target;  // empty: any
    int firstCall;       // counted among the calls of `operation` on `target` from the start
    int lastCall;        // the same as firstCall for one call; 0 for every call from then on
    int error;           // 0: the call runs, moving at most `bytes`
    std::size_t bytes = 0;
};

// The program has one thread; the tests plan from the same one.
struct Plan {
    std::vector<PlannedFailure> failures;
    std::array<int, operationCount> callsOf{};
    std::map<std::pair<Operation, std::string>, int> callsOn;
    std::function<void(Operation)> observer;
};

Plan& plan() {
    static Plan thePlan;
    return thePlan;
}

void add(Operation operation, int nthCall, int error, std::string_view target, bool onwards,
         std::size_t bytes = 0) {
    startCounting();
    const int base = calls(operation, target);
    const int first = base + (nthCall < 1 ? 1 : nthCall);
    plan().failures.push_back(
        {operation, std::string(target), first, onwards ? 0 : first, error, bytes});
}

}  // namespace

int detail::injectedWhenPlanned(Operation operation, std::string_view target,
                                std::size_t* size) noexcept {
    Plan& p = plan();
    const int anyTarget = ++p.callsOf[static_cast<int>(operation)];
    int onTarget = 0;
    if (!target.empty()) onTarget = ++p.callsOn[{operation, std::string(target)}];
    for (const PlannedFailure& f : p.failures) {
        if (f.operation != operation) continue;
        if (!f.target.empty() && f.target != target) continue;
        const int call = f.target.empty() ? anyTarget : onTarget;
        if (call < f.firstCall || (f.lastCall != 0 && call > f.lastCall)) continue;
        if (f.error == 0) {
            if (size) *size = std::min(*size, f.bytes);
            continue;
        }
        if (p.observer) p.observer(operation);
        return f.error;
    }
    return 0;
}

void failAt(Operation operation, int nthCall, int error, std::string_view target) {
    add(operation, nthCall, error, target, false);
}

void failFrom(Operation operation, int nthCall, int error, std::string_view target) {
    add(operation, nthCall, error, target, true);
}

void shortenAt(Operation operation, int nthCall, std::size_t bytes, std::string_view target) {
    add(operation, nthCall, 0, target, false, bytes);
}

void startCounting() {
    detail::planned = true;
}

void whenInjected(std::function<void(Operation)> observer) {
    plan().observer = std::move(observer);
}

int calls(Operation operation, std::string_view target) {
    const Plan& p = plan();
    if (target.empty()) return p.callsOf[static_cast<int>(operation)];
    auto found = p.callsOn.find({operation, std::string(target)});
    return found == p.callsOn.end() ? 0 : found->second;
}

void reset() {
    detail::planned = false;
    plan() = Plan{};
}

std::string nameOf(Operation operation) {
    static constexpr const char* names[] = {
        "open", "read", "write",       "sync",         "truncate",     "remove",     "rename",
        "list", "lock", "printerOpen", "printerWrite", "printerClose", "shellStart", "copy",
    };
    static_assert(std::size(names) == operationCount);
    return names[static_cast<int>(operation)];
}

}  // namespace kartolino::faults
