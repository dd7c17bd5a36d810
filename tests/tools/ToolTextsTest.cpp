// What the tools say besides their work: the German of every message, and the licence. (Their
// manual pages are checked with the program's, in tests/package/test_manual.sh.)
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/TempDirectory.h"
#include "tools/PrintedLabels.h"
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

struct Language {
    std::vector<std::string> environment;
    bool german;
};
// German asked for by LANGUAGE (under C.UTF-8) or by a locale's name, and English under C.
const Language languages[] = {
    {{"LANGUAGE=de"}, true},
    {{"LC_ALL", "LANG=de_DE.UTF-8"}, true},
    {{"LC_ALL=C", "LANGUAGE=de"}, false},
};

// kartolino-pdf's refusals and warnings, from its sheets, its label run and its escape
// sequences, in the language of the environment.
TEST(ToolTexts, ThePdfToolSpeaksTheUsersLanguage) {
    test::TempDirectory dir;
    const std::string templates =
        "KARTOLINO_LABEL_TEMPLATES=" +
        (sourceFolder / "tests" / "tools" / "fixtures" / "label-templates").string();
    const std::string four = test::printedLabels({2, true, false}, 4);
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        std::string input;
        int status;
        const char* english;
        const char* german;
    };
    const Case cases[] = {
        {"an unknown sheet",
         {"--sheet", "Probe 3747"},
         "",
         1,
         "no sheet \"Probe 3747\" is known; the closest: Probe 3474, Probe L3474, Probe X3474, "
         "Probe 7160, Probe Zwei (--list-sheets WORD lists more)",
         "kein Etikettenbogen »Probe 3747« bekannt; die ähnlichsten: Probe 3474, Probe L3474, "
         "Probe X3474, Probe 7160, Probe Zwei (--list-sheets WORT nennt weitere)"},
        {"round labels",
         {"--sheet", "Probe Rund"},
         "",
         1,
         "Probe Rund has round 40 mm labels: addresses go on rectangular labels only",
         "die Etiketten von Probe Rund sind rund Ø 40 mm: Adressen kommen nur auf rechteckige "
         "Etiketten"},
        {"no label run",
         {"--sheet", "Probe 3474"},
         "Hallo\r\n",
         1,
         "the input is not a label run: line 1 (byte 0) is not the start of a label. --sheet "
         "takes the labels that KARTOLINO prints",
         "die Eingabe ist kein Etikettendruck: Zeile 1 (Byte 0) ist nicht der Anfang eines "
         "Etiketts. --sheet nimmt die Etiketten, die KARTOLINO druckt"},
        {"a cut-off label",
         {"--sheet", "Probe 3474"},
         four.substr(0, four.size() - 20),
         0,
         "the input ends inside label 4, which is left out",
         "die Eingabe endet in Etikett 4, das weggelassen wird"},
        {"a label scaled down",
         {"--sheet", "Probe 3474"},
         test::printedLabels({5, true, true}, 1),
         0,
         "label 1 (framed, size 5) is 68.6 x 72 mm, larger than the 70 x 37 mm labels of Probe "
         "3474: it and every label like it is scaled down to fit; label sizes that fit unscaled: "
         "framed 2; plain any size, as long as no line is longer than 27 characters",
         "Etikett 1 (mit Rahmen, Größe 5) ist 68,6 x 72 mm groß, größer als die Etiketten 70 x "
         "37 mm von Probe 3474: es und jedes gleiche Etikett wird verkleinert, bis es passt; "
         "Etikettengrößen, die unverkleinert passen: mit Rahmen 2; ohne Rahmen jede Größe, "
         "solange keine Zeile länger als 27 Zeichen ist"},
        {"an unknown escape sequence",
         {},
         "Hallo\x1b@ Welt",
         0,
         "byte 5: escape sequence ESC @ skipped",
         "Byte 5: Steuerfolge ESC @ übergangen"},
        {"an empty input",
         {},
         "",
         1,
         "the input is empty: no PDF written",
         "die Eingabe ist leer: kein PDF geschrieben"},
    };
    for (const Language& l : languages) {
        std::vector<std::string> environment = l.environment;
        environment.push_back(templates);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::PrintToString(l.environment) + ": " + c.what);
            std::vector<std::string> arguments = c.arguments;
            arguments.insert(arguments.end(), {"-o", "out.pdf"});
            const test::ToolRun run =
                test::runTool(KARTOLINO_PDF_TOOL, arguments, dir.path, c.input, environment);
            EXPECT_EQ(run.status, c.status);
            EXPECT_EQ(run.err,
                      std::string("kartolino-pdf: ") + (l.german ? c.german : c.english) + "\n");
        }
    }
    // The list of sheets finds and shows the label size as the language writes it (its words
    // and its decimal mark; a size is found with either mark), in its column whatever bytes its
    // characters take.
    const struct {
        const char* language;
        const char* word;
        const char* listed;
    } lists[] = {
        {"LANGUAGE=de", "rundØ",
         "Probe Rund                  rund Ø 40 mm        4 x 6       A4         Round labels\n"},
        {"LANGUAGE=de", "63,5x38,1",
         "Probe 7160                  63,5 x 38,1 mm      3 x 7       A4         Mailing labels\n"
         "Probe J7160                 63,5 x 38,1 mm      3 x 7       A4         Mailing labels "
         "(wie Probe 7160)\n"
         "Probe Zwei                  63,5 x 38,1 mm      2 x 4       A5         Two layouts\n"},
        {"LANGUAGE=de", "63.5 x 38.1",
         "Probe 7160                  63,5 x 38,1 mm      3 x 7       A4         Mailing labels\n"
         "Probe J7160                 63,5 x 38,1 mm      3 x 7       A4         Mailing labels "
         "(wie Probe 7160)\n"
         "Probe Zwei                  63,5 x 38,1 mm      2 x 4       A5         Two layouts\n"},
        {"LC_ALL=C", "63,5x38,1mm",
         "Probe 7160                  63.5 x 38.1 mm      3 x 7       A4         Mailing labels\n"
         "Probe J7160                 63.5 x 38.1 mm      3 x 7       A4         Mailing labels "
         "(as Probe 7160)\n"
         "Probe Zwei                  63.5 x 38.1 mm      2 x 4       A5         Two layouts\n"},
    };
    for (const auto& l : lists) {
        SCOPED_TRACE(std::string(l.language) + " --list-sheets " + l.word);
        const test::ToolRun list = test::runTool(KARTOLINO_PDF_TOOL, {"--list-sheets", l.word},
                                                 dir.path, "", {l.language, templates});
        EXPECT_EQ(list.out, l.listed);
    }
}

// --version names the version, then the copyright and the licence as GNU programs do, in the
// user's language.
TEST(ToolTexts, EachToolsVersionNamesTheLicence) {
    test::TempDirectory dir;
    const std::string english =
        "Copyright (C) 2026 KARTOLINO-Team\n"
        "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>\n"
        "This is free software: you are free to change and redistribute it.\n"
        "There is NO WARRANTY, to the extent permitted by law.\n";
    const std::string german =
        "Copyright (C) 2026 KARTOLINO-Team\n"
        "Lizenz GPLv3+: GNU GPL Version 3 oder neuer <https://gnu.org/licenses/gpl.html>\n"
        "Dies ist freie Software: Sie dürfen sie ändern und weitergeben.\n"
        "Es gibt KEINE GARANTIE, soweit gesetzlich zulässig.\n";
    for (const std::string tool :
         {KARTOLINO_PDF_TOOL, KARTOLINO_EXPORT_TOOL, KARTOLINO_IMPORT_TOOL}) {
        for (const Language& l : languages) {
            SCOPED_TRACE(tool + " " + testing::PrintToString(l.environment));
            const test::ToolRun run =
                test::runTool(tool, {"--version"}, dir.path, "", l.environment);
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.out, std::filesystem::path(tool).filename().string() + " (KARTOLINO) " +
                                   KARTOLINO_TOOLS_VERSION + "\n" + (l.german ? german : english));
            EXPECT_EQ(run.err, "");
        }
    }
}

}  // namespace
}  // namespace kartolino::tools
