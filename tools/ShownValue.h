// A value from someone else's file as a message shows it: control characters and bytes that are
// no UTF-8 written as \x1b, a long value cut with "…", so that what a file holds can neither
// steer the user's terminal nor flood it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kartolino::tools {

// `value` (UTF-8, or anything) with at most `most` characters shown.
std::string shownValue(std::string_view value, std::size_t most = 40);

}  // namespace kartolino::tools
