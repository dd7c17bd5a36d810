// The failure number that an operation ends with, or 0 when it ends normally.
#pragma once

#include <utility>

#include "platform/Failure.h"

namespace kartolino::test {

template <typename Operation>
int failureOf(Operation&& operation) {
    try {
        std::forward<Operation>(operation)();
    } catch (const Failure& failure) {
        return failure.number();
    }
    return 0;
}

}  // namespace kartolino::test
