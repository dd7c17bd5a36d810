// What the tools say besides their work: the German of every message. (Their manual pages are
// checked with the program's, in tests/package/test_manual.sh.)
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

}  // namespace
}  // namespace kartolino::tools
