// The screens are drawn and typed through UTF-8: the front-end refuses a locale whose
// characters are another set.
#pragma once

namespace kartolino {

// Makes the C library's character type UTF-8. A locale of C or POSIX is most likely a UTF-8
// terminal all the same and becomes C.UTF-8; one that names another character set is refused
// with a std::runtime_error that says so in German, also where that locale is not installed
// (the C library then falls back to C).
void useUtf8Locale();

}  // namespace kartolino
