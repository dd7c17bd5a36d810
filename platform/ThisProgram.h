// Where the running program's executable lies, for what is found beside it (helper commands,
// message catalogues).
#pragma once

#include <string>

namespace kartolino {

// The executable's full path; empty where the system does not say.
std::string thisExecutable();

}  // namespace kartolino
