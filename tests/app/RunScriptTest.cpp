// The `run` command at the top of the tree, on a stand-in for CMake: what a user sees before the
// program starts, on the first build, on an up-to-date build and on a failed one; what it asks
// for; that it hands its arguments to the program; and when it asks the build tool at all.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/TempDirectory.h"

namespace kartolino::test {
namespace {

// Configures by writing the cache; builds the program once, with Make's progress lines, and
// afterwards reports only that the target is built. BUILD_FAILS makes the build fail. Every call
// is noted in cmake.log beside the tree's folders. The program says where it runs and shows
// each argument in brackets.
constexpr const char* fakeCmake = R"(#!/bin/sh
echo "$*" >>"$(dirname "$0")/../cmake.log"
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
        printf '#!/bin/sh\necho "gestartet in $PWD"\nfor a; do echo "[$a]"; done\n' >"$dir/kartolino"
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
        tree.write("scripts/ensure-packages",
                   "#!/bin/sh\necho \"$*\" >>\"$(dirname \"$0\")/../packages.log\"\n");
        tree.write("bin/cmake", fakeCmake);
        for (const char* name : {"run", "scripts/ensure-packages", "bin/cmake"})
            ::chmod((tree / name).c_str(), 0755);
    }

    // What `run` prints, standard output and error together, and its exit status. `arguments`
    // are written as for the shell.
    std::pair<std::string, int> run(const std::string& environment = "",
                                    const std::string& arguments = "") const {
        const std::string command = "cd '" + folder.path.string() + "' && " + environment +
                                    " PATH='" + (tree / "bin").string() + "':\"$PATH\" '" +
                                    (tree / "run").string() + "' " + arguments + " 2>&1 </dev/null";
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

TEST(RunScript, HandsItsArgumentsToTheProgram) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"--help", "[--help]\n"},
        {"--version", "[--version]\n"},
        {"'zwei Wörter' ''", "[zwei Wörter]\n[]\n"},
    };
    for (const auto& [arguments, shown] : cases) {
        RunRig rig;
        const std::string started = "gestartet in " + rig.folder.path.string() + "\n" + shown;
        const auto [built, builtStatus] = rig.run("", arguments);  // the first start builds
        EXPECT_EQ(builtStatus, 0) << arguments;
        EXPECT_TRUE(built.ends_with(started)) << arguments << ":\n" << built;
        EXPECT_EQ(rig.run("", arguments), std::make_pair(started, 0)) << arguments;
    }
}

// ./run asks only for the packages that running needs and configures the program alone, without
// the tests and the companion tools.
TEST(RunScript, AsksForWhatRunningNeedsAndConfiguresTheProgramAlone) {
    RunRig rig;
    rig.run();
    rig.run();
    EXPECT_EQ(rig.tree.read("packages.log"), "--for run\n--for run\n");
    const std::string calls = rig.tree.read("cmake.log");
    const std::string configure = calls.substr(0, calls.find('\n'));
    EXPECT_EQ(configure.rfind("-S ", 0), 0u) << calls;
    EXPECT_NE(configure.find(" -DKARTOLINO_TESTS=OFF"), std::string::npos) << configure;
    EXPECT_NE(configure.find(" -DKARTOLINO_TOOLS=OFF"), std::string::npos) << configure;
}

// After a build the program starts without the build tool until something that the build reads
// changes: each change is dated a second after the last build began.
TEST(RunScript, AsksTheBuildToolOnlyWhenSomethingTheBuildReadsHasChanged) {
    using std::filesystem::last_write_time;
    struct Case {
        const char* change;
        std::function<void(const TempDirectory& tree)> make;
        bool builds;
    };
    auto later = [](const TempDirectory& tree, const char* name) {
        last_write_time(tree / name,
                        last_write_time(tree / "build/run.stamp") + std::chrono::seconds(1));
    };
    auto written = [later](const char* name) {
        return [later, name](const TempDirectory& tree) {
            tree.write(name, "neu\n");
            later(tree, name);
        };
    };
    const std::vector<Case> cases = {
        {"nothing", [](const TempDirectory&) {}, false},
        {"a source file", written("app/Menus.cpp"), true},
        {"a new source file", written("app/Neu.cpp"), true},
        {"a removed source file",
         [later](const TempDirectory& tree) {
             std::filesystem::remove(tree / "app/Menus.cpp");
             later(tree, "app");
         },
         true},
        {"the top CMakeLists.txt", written("CMakeLists.txt"), true},
        {"the build's settings", written("build/CMakeCache.txt"), true},
        {"the program gone",
         [](const TempDirectory& tree) { std::filesystem::remove(tree / "build/kartolino"); },
         true},
        {"address files and the name memory at the top",
         [written](const TempDirectory& tree) {
             for (const char* name : {"KUNDEN.ETT", "DAT.INX", "LPT1.PRN"}) written(name)(tree);
         },
         false},
        {"another build folder", written("build-asan/CMakeCache.txt"), false},
        {"git's folder", written(".git/index"), false},
    };
    for (const Case& c : cases) {
        RunRig rig;
        for (const char* folder : {"app", "build-asan", ".git"})
            std::filesystem::create_directories(rig.tree / folder);
        rig.tree.write("app/Menus.cpp", "alt\n");
        rig.tree.write("CMakeLists.txt", "alt\n");
        rig.run();
        const auto builds = [&rig] {
            const std::string calls = rig.tree.read("cmake.log");
            std::size_t count = 0;
            for (std::size_t at = 0; (at = calls.find("--build", at)) != std::string::npos; ++at)
                ++count;
            return count;
        };
        const std::size_t before = builds();
        c.make(rig.tree);
        const auto [out, status] = rig.run();
        EXPECT_EQ(status, 0) << c.change << ":\n" << out;
        EXPECT_EQ(builds() - before, c.builds ? 1u : 0u) << c.change;
    }
}

}  // namespace
}  // namespace kartolino::test
