// What the tools say besides their work: the German of every message, and manual pages that
// mandoc and man read without a warning.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tools/ToolRun.h"

namespace kartolino::tools {
namespace {

const std::filesystem::path sourceFolder =
    std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();

TEST(ToolTexts, EveryMessageHasItsGermanAndNoOther) {
    if (!test::hasCommand("xgettext") || !test::hasCommand("msgcmp"))
        GTEST_SKIP() << "gettext is not installed";
    bool ok = false;
    const std::string said = test::commandOutput(
        "(bash " + (sourceFolder / "po" / "messages.sh").string() + " --check) 2>&1", &ok);
    EXPECT_TRUE(ok) << said << "\nrun po/messages.sh and translate what it adds to po/de.po";
}

TEST(ToolTexts, TheManualPagesOfTheToolsAreClean) {
    if (!test::hasCommand("mandoc")) GTEST_SKIP() << "mandoc is not installed";
    for (const char* page : {"kartolino-import.1", "kartolino-export.1", "kartolino-pdf.1"}) {
        const std::string path = (sourceFolder / "tools" / "man" / "en" / page).string();
        SCOPED_TRACE(path);
        bool ok = false;
        const std::string lint = test::commandOutput("(mandoc -T lint " + path + ") 2>&1", &ok);
        EXPECT_TRUE(ok) << lint;
        EXPECT_EQ(lint, "");
        const std::string warnings = test::commandOutput(
            "(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z " + path +
            " >/dev/null) 2>&1");
        EXPECT_EQ(warnings, "");
    }
}

}  // namespace
}  // namespace kartolino::tools
