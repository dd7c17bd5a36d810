#include "platform/ThisProgram.h"

#include <unistd.h>

namespace kartolino {

std::string thisExecutable() {
    std::string exe(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", exe.data(), exe.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= exe.size()) return {};
    exe.resize(static_cast<std::size_t>(length));
    return exe;
}

}  // namespace kartolino
