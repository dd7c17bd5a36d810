// The program's arguments. Without any, the program starts as always; --help and --version
// answer on standard output and end; anything else is a mistake in the call.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kartolino {

// What the call is answered with instead of starting the program. The texts are UTF-8.
struct CommandLineAnswer {
    std::string out;  // for standard output
    std::string err;  // for standard error
    int status = 0;   // the exit status
};

inline constexpr int badCallStatus = 2;

// `arguments` are those after the program's name. Empty: nullopt, the program starts. The first
// of --help or --version decides, as long as every argument is one of the two.
std::optional<CommandLineAnswer> answerCommandLine(std::span<const std::string_view> arguments,
                                                   std::string_view version);

}  // namespace kartolino
