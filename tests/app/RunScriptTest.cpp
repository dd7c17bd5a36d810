// The `run` command at the top of the tree, on a stand-in for CMake: what a user sees before the
// program starts, on the first build, on an up-to-date build and on a failed one.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include "support/TempDirectory.h"

namespace kartolino::test {
namespace {

// Configures by writing the cache; builds the program once, with Make's progress lines, and
// afterwards reports only that the target is built. BUILD_FAILS makes the build fail.
constexpr const char* fakeCmake = R"(#!/bin/sh
case "$1" in
-S)
    while [ $# -gt 0 ]; do [ "$1" = -B ] && dir=$2; shift; done
    mkdir -p "$dir" && : >"$dir/CMakeCache.txt"
    echo "-- Configuring done" ;;
--build)
    dir=$2
    if [ -n "${BUILD_FAILS:-}" ]; then
        echo "[ 50%] Building CXX object platform/CMakeFiles/kartolino_platform.dir/Files.cpp.o"
        echo "Files.cpp:1:1: error: expected declaration" >&2
        exit 2
    fi
    if [ ! -x "$dir/kartolino" ]; then
        echo "[ 50%] Building CXX object platform/CMakeFiles/kartolino_platform.dir/Files.cpp.o"
        echo "[100%] Linking CXX executable kartolino"
        printf '#!/bin/sh\necho "gestartet in $PWD"\n' >"$dir/kartolino"
        chmod +x "$dir/kartolino"
    fi
    echo "[100%] Built target kartolino" ;;
esac
)";

struct RunRig {
    TempDirectory tree;    // a copy of `run` with the stand-ins
    TempDirectory folder;  // where the user starts it

    RunRig() {
        const std::filesystem::path source =
            std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
        std::filesystem::copy_file(source / "run", tree / "run");
        std::filesystem::create_directories(tree / "scripts");
        std::filesystem::create_directories(tree / "bin");
        tree.write("scripts/ensure-packages", "#!/bin/sh\nexit 0\n");
        tree.write("bin/cmake", fakeCmake);
        for (const char* name : {"run", "scripts/ensure-packages", "bin/cmake"})
            ::chmod((tree / name).c_str(), 0755);
    }

    // What `run` prints, standard output and error together, and its exit status.
    std::pair<std::string, int> run(const std::string& environment = "") const {
        const std::string command = "cd '" + folder.path.string() + "' && " + environment +
                                    " PATH='" + (tree / "bin").string() + "':\"$PATH\" '" +
                                    (tree / "run").string() + "' 2>&1 </dev/null";
        std::string out;
        FILE* pipe = ::popen(command.c_str(), "r");
        if (pipe == nullptr) return {"", -1};
        char chunk[256];
        while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) out.append(chunk, n);
        const int status = ::pclose(pipe);
        return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
    }
};

TEST(RunScript, SaysThatItBuildsOnlyWhenItHasSomethingToBuild) {
    RunRig rig;
    const std::string started = "gestartet in " + rig.folder.path.string() + "\n";
    const std::string progress =
        "[ 50%] Building CXX object platform/CMakeFiles/kartolino_platform.dir/Files.cpp.o\n"
        "[100%] Linking CXX executable kartolino\n";

    EXPECT_EQ(rig.run(), std::make_pair("KARTOLINO wird gebaut …\n" + progress + started, 0));
    EXPECT_EQ(rig.run(), std::make_pair(started, 0));
}

TEST(RunScript, AFailedBuildShowsItsErrorsAndDoesNotStart) {
    RunRig rig;
    const auto [out, status] = rig.run("BUILD_FAILS=1");
    EXPECT_NE(status, 0);
    EXPECT_EQ(out.rfind("KARTOLINO wird gebaut …\n", 0), 0u) << out;
    EXPECT_NE(out.find("Files.cpp:1:1: error: expected declaration"), std::string::npos) << out;
    EXPECT_EQ(out.find("gestartet"), std::string::npos) << out;
}

}  // namespace
}  // namespace kartolino::test
