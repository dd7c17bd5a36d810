// kartolino-export and kartolino-import as a user runs them, and the import's all-or-nothing
// under failures that only a child process can be put under (a file size limit, a running
// program's lock).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "support/TempDirectory.h"
#include "tools/AddressImport.h"
#include "tools/AddressRecords.h"
#include "tools/CommandLine.h"
#include "tools/ToolRun.h"

namespace kartolino::tools {
namespace {

using test::recordOf;
using test::runTool;
using test::TempDirectory;
using test::ToolRun;

const std::string exportTool = KARTOLINO_EXPORT_TOOL;
const std::string importTool = KARTOLINO_IMPORT_TOOL;

// Every field full to its width, with umlauts, and the commas, quotes and semicolons that CSV
// and vCard must escape.
const std::string fullRecord = recordOf({
    "Hans-Jürgen Maß",                                                  // 15
    "Müller-Lüdensch",                                                  // 15
    "Königstraße 123, Hinterhaus li",                                   // 30
    "7000",                                                             //
    "Schwäbisch Gmün",                                                  // 15
    "07171/123456", "7248123 abcd", "07171/123457",                     // 12 each
    "\"Kunde seit 1987\"; zahlt pünktlich, per Überweisung. ÄÖÜäöüß",   // 60
    "Zweite Bemerkung: ½ Preis; ¼ Rabatt, «geheim» und so weiter.",     // 60
    "Dritte Bemerkung \\ mit Backslash, Komma; Semikolon: \"Zitat\"!",  // 60
});
const std::string fewFields =
    recordOf({"Jörg", "Weiß", "", "", "", "", "", "", "", "", "nur die dritte"});
const std::string nameWithSemicolon =
    recordOf({"Eva", "Maier; Söhne", "Am Bach 1", "8000", "München", "", "", "", "", "", ""});

TEST(ExportImport, RoundTripGivesTheSameOutputAndTheSameFile) {
    TempDirectory dir;
    const std::string addresses = fullRecord + fewFields + nameWithSemicolon;
    dir.write("KUNDEN.ETT", addresses);
    struct Format {
        std::vector<std::string> options;
        const char* file;
    };
    const Format formats[] = {{{}, "kunden.csv"},
                              {{"--semicolon"}, "kunden.csv"},
                              {{"--vcard"}, "kunden.vcf"},
                              {{"--bom"}, "kunden.csv"}};
    int n = 0;
    for (const Format& f : formats) {
        const std::string copy = "NEU" + std::to_string(++n);
        SCOPED_TRACE(copy + " " + f.file);
        std::vector<std::string> arguments{"kunden"};
        arguments.insert(arguments.end(), f.options.begin(), f.options.end());
        ToolRun first = runTool(exportTool, arguments, dir.path);
        ASSERT_EQ(first.status, 0) << first.err;
        dir.write(f.file, first.out);
        ToolRun import = runTool(importTool, {copy, f.file}, dir.path);
        ASSERT_EQ(import.status, 0) << import.err;
        EXPECT_EQ(import.err, "kartolino-import: 3 addresses appended to " + copy +
                                  ".ETT (new), records 1 to 3\n");
        arguments[0] = copy;
        EXPECT_EQ(runTool(exportTool, arguments, dir.path).out, first.out);
        EXPECT_EQ(dir.read(copy + ".ETT"), addresses);
    }
}

TEST(ExportImport, CsvHasAHeaderRowAndRfc4180Quoting) {
    TempDirectory dir;
    dir.write("KUNDEN.ETT", fewFields + nameWithSemicolon);
    ToolRun comma = runTool(exportTool, {"KUNDEN.ETT"}, dir.path);
    EXPECT_EQ(comma.out,
              "firstName,lastName,street,postCode,city,phone,telex,fax,remark1,remark2,remark3\r\n"
              "Jörg,Weiß,,,,,,,,,nur die dritte\r\n"
              "Eva,Maier; Söhne,Am Bach 1,8000,München,,,,,,\r\n");
    ToolRun semicolon = runTool(exportTool, {"kunden", "--semicolon"}, dir.path);
    EXPECT_EQ(semicolon.out.substr(semicolon.out.rfind("Eva")),
              "Eva;\"Maier; Söhne\";Am Bach 1;8000;München;;;;;;\r\n");
}

TEST(ExportImport, ExportSkipsRecordsOfControlBytesAndAPartialTailAndSaysSo) {
    TempDirectory dir;
    dir.write("KUNDEN.ETT", fewFields + std::string(295, '\0') + nameWithSemicolon + "abc");
    ToolRun run = runTool(exportTool, {"kunden"}, dir.path);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 3) << "header and two rows";
    EXPECT_EQ(run.err,
              "kartolino-export: KUNDEN.ETT: record 2 holds control bytes, no address: skipped\n"
              "kartolino-export: KUNDEN.ETT: the file ends in 3 bytes after record 3 that are no "
              "whole record: skipped\n");
    ToolRun missing = runTool(exportTool, {"nix"}, dir.path);
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("there is no address file NIX.ETT"), std::string::npos);
    EXPECT_FALSE(dir.exists("NIX.ETT"));
    EXPECT_EQ(runTool(exportTool, {"zu_langer_name"}, dir.path).status, 2);
    // A wildcard names no address file: refused before anything is read or made.
    EXPECT_EQ(runTool(exportTool, {"k*"}, dir.path).status, 2);
    dir.write("neu.csv", "Vorname,Nachname\nEva,Maier\n");
    EXPECT_EQ(runTool(importTool, {"neu?", "neu.csv"}, dir.path).status, 2);
    for (const std::string& name : dir.names())
        EXPECT_EQ(name.find_first_of("*?"), std::string::npos) << name;
}

TEST(Import, ReadsASpreadsheetsCsvWithBomQuotesLineBreaksAndOtherColumns) {
    TempDirectory dir;
    dir.write("tabelle.csv",
              "\xEF\xBB\xBFNachname,Vorname,E-Mail,PLZ,Ort,Straße/H.Nr,Bemerkung 1\r\n"
              "\"Müller, Söhne\",Hans,h@example.de,7000,Stuttgart,\"Am \"\"Alten\"\" Markt 1\","
              "\"zweite\r\nZeile\"\r\n"
              "Weiß,Jörg,,8000,München,,\r\n"
              ",,,,,,\r\n");
    ToolRun run = runTool(importTool, {"kunden", "tabelle.csv"}, dir.path);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("column 3 \"E-Mail\" is not imported"), std::string::npos) << run.err;
    EXPECT_EQ(dir.read("KUNDEN.ETT"),
              recordOf({"Hans", "Müller, Söhne", "Am \"Alten\" Markt 1", "7000", "Stuttgart", "",
                        "", "", "zweite Zeile", "", ""}) +
                  recordOf({"Jörg", "Weiß", "", "8000", "München", "", "", "", "", "", ""}));
}

TEST(Import, ReadsASemicolonCsvInWindows1252) {
    TempDirectory dir;
    dir.write("excel.csv",
              "Vorname;Nachname;Stra\xdf"
              "e;PLZ;Ort\r\n"
              "J\xf6rg;Wei\xdf;M\xfcllerstra\xdf"
              "e 5, Hof;7000;Stuttgart\r\n");
    ToolRun run = runTool(importTool, {"kunden", "excel.csv"}, dir.path);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(dir.read("KUNDEN.ETT"), recordOf({"Jörg", "Weiß", "Müllerstraße 5, Hof", "7000",
                                                "Stuttgart", "", "", "", "", "", ""}));
}

TEST(Import, ReadsAVCardWithFoldedLinesAndSeveralTelephonesLeavingOutOnlyWithCut) {
    TempDirectory dir;
    dir.write("kontakt.vcf",
              "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Weiß;Jörg;;;\r\nFN:Jörg Weiß\r\n"
              "ADR;TYPE=WORK:;;Lange Straße 1;Stutt\r\n gart;;7000;Germany\r\n"
              "TEL;TYPE=WORK,VOICE:0711/1234\r\nTEL;TYPE=CELL:0171/55555\r\n"
              "TEL;TYPE=WORK,FAX:0711/1235\r\nTEL;TYPE=X-TELEX:72123\r\n"
              "NOTE:Erste Zeile\\nZweite\\, mit Komma\r\nEND:VCARD\r\n");
    dir.write("KUNDEN.ETT", fewFields);
    ToolRun refused = runTool(importTool, {"kunden", "kontakt.vcf"}, dir.path);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err,
              "kartolino-import: card 1: TEL \"0171/55555\" has no field in an address\n"
              "kartolino-import: 1 value does not fit (--cut cuts them): nothing imported, "
              "KUNDEN.ETT is unchanged\n");
    EXPECT_EQ(dir.read("KUNDEN.ETT"), fewFields);

    ToolRun cut = runTool(importTool, {"kunden", "kontakt.vcf", "--cut"}, dir.path);
    EXPECT_EQ(cut.status, 0) << cut.err;
    EXPECT_NE(cut.err.find("card 1: TEL \"0171/55555\": left out"), std::string::npos);
    EXPECT_EQ(
        dir.read("KUNDEN.ETT"),
        fewFields + recordOf({"Jörg", "Weiß", "Lange Straße 1", "7000", "Stuttgart", "0711/1234",
                              "72123", "0711/1235", "Erste Zeile", "Zweite, mit Komma", ""}));
}

TEST(Import, RefusesWhatDoesNotFitAndLeavesTheAddressFileAsItWas) {
    struct Case {
        const char* file;
        std::string input;
        std::string message;
    };
    const Case cases[] = {
        {"lang.csv",
         "firstName,lastName,city\r\nHans,Müller,Stuttgart\r\nEva,Maier,Neustadt "
         "an der Weinstraße\r\n",
         "line 3: city (Ort): \"Neustadt an der Weinstraße\" has 26 characters, the field "
         "holds 15"},
        {"zeichen.csv", "Vorname,Nachname\nJosé,Łukasz\n",
         "line 2: lastName (Nachname): \"Łukasz\" holds \"Ł\", which code page 437 lacks"},
        {"quote.csv", "Vorname,Nachname\nHans,Mü\"ller\n", "line 2: a quote in the middle"},
        {"kopf.csv", "Hans,Müller\nEva,Maier\n", "line 1: the first row names no field"},
        {"gemischt.csv", "Vorname,Nachname\nJörg,Weiß\nM\xfcller,x\n",
         "line 3: the text is not valid UTF-8"},
        {"offen.vcf", "BEGIN:VCARD\nN:A;B\n", "card 1: the card has no END:VCARD"},
    };
    for (bool exists : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.file) + (exists ? " into KUNDEN.ETT" : " into a new file"));
            TempDirectory dir;
            if (exists) dir.write("KUNDEN.ETT", fullRecord + "tail");
            dir.write(c.file, c.input);
            ToolRun run = runTool(importTool, {"kunden", c.file}, dir.path);
            EXPECT_EQ(run.status, 1);
            EXPECT_NE(run.err.find("kartolino-import: " + c.message), std::string::npos) << run.err;
            if (exists)
                EXPECT_EQ(dir.read("KUNDEN.ETT"), fullRecord + "tail");
            else
                EXPECT_FALSE(dir.exists("KUNDEN.ETT"));
        }
    }
}

TEST(Import, CutCutsAndTellsWhat) {
    TempDirectory dir;
    dir.write("lang.csv", "Vorname,Nachname,Ort\nEva,Maier,Neustadt an der Weinstraße\n");
    ToolRun run = runTool(importTool, {"kunden", "lang.csv", "--cut"}, dir.path);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.err.find("line 2: city (Ort): \"Neustadt an der Weinstraße\" has 26 "
                           "characters, the field holds 15: stored as \"Neustadt an der\""),
              std::string::npos)
        << run.err;
    EXPECT_EQ(dir.read("KUNDEN.ETT"),
              recordOf({"Eva", "Maier", "", "", "Neustadt an der", "", "", "", "", "", ""}));
}

// Runs `work` in a child process; its exit status.
int inChild(const std::function<int()>& work) {
    pid_t child = ::fork();
    if (child == 0) ::_exit(work());
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Import, WaitsForNoRunningProgramButSaysTheFileIsInUse) {
    TempDirectory dir;
    dir.write("KUNDEN.ETT", fullRecord);
    dir.write("neu.csv", "Vorname,Nachname\nEva,Maier\n");
    int holding[2], done[2];
    ASSERT_EQ(::pipe(holding), 0);
    ASSERT_EQ(::pipe(done), 0);
    pid_t program = ::fork();
    if (program == 0) {
        // As the program holds an address file while a function works on it.
        Files files(dir.path);
        RecordFile file = files.open("KUNDEN.ETT", addressRecordLength);
        char c = 'x';
        if (::write(holding[1], &c, 1) != 1 || ::read(done[0], &c, 1) != 1) ::_exit(1);
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(holding[0], &c, 1), 1);
    ToolRun run = runTool(importTool, {"kunden", "neu.csv"}, dir.path);
    EXPECT_EQ(run.status, exitStatus::fileInUse);
    EXPECT_EQ(run.err,
              "kartolino-import: KUNDEN.ETT is in use by a running KARTOLINO: leave the function "
              "that works on it and try again\n");
    EXPECT_EQ(dir.read("KUNDEN.ETT"), fullRecord);
    ASSERT_EQ(::write(done[1], &c, 1), 1);
    int status = 0;
    ::waitpid(program, &status, 0);
    for (int fd : {holding[0], holding[1], done[0], done[1]}) ::close(fd);
    EXPECT_EQ(runTool(importTool, {"kunden", "neu.csv"}, dir.path).status, 0) << "once it let go";
}

// An import of `rows` addresses under a file size limit, in a child process; its exit status.
int importUnderLimit(const TempDirectory& dir, int rows, rlim_t limit) {
    std::string csv = "Vorname,Nachname\n";
    for (int i = 0; i < rows; ++i) csv += "Max" + std::to_string(i) + ",Muster\n";
    dir.write("neu.csv", csv);
    return inChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit rl{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &rl);
        try {
            NamedAddressFile file((dir / "kunden").string());
            int input = ::open((dir / "neu.csv").c_str(), O_RDONLY);
            importAddresses(file, input, "neu.csv", {}, [](const std::string&) {});
            return 0;
        } catch (const ToolError& e) {
            return std::string(e.what()).find("as it was") != std::string::npos ? 2 : 1;
        }
    });
}

TEST(Import, AFailureWhileExtendingTheFileTakesItBackToWhatItWas) {
    TempDirectory dir;
    std::string before;
    for (int i = 0; i < 100; ++i) before += fullRecord;
    before += "partial";  // a tail that the new records would take the place of
    dir.write("KUNDEN.ETT", before);
    // The 20 new records fit the temporary file, but not all of them the address file.
    EXPECT_EQ(importUnderLimit(dir, 20, before.size() + 10 * 295), 2);
    EXPECT_EQ(dir.read("KUNDEN.ETT"), before);

    // Where already the temporary file cannot take them, a missing file is not even made.
    TempDirectory empty;
    EXPECT_EQ(importUnderLimit(empty, 20, 2000), 1);
    EXPECT_FALSE(empty.exists("KUNDEN.ETT"));
}

// An import in this process with its CSV cut into a piece for every row, parsed and made into
// records on three helpers: its messages, and the failure's text.
struct SharedImport {
    std::vector<std::string> messages;
    std::string failure;
};
SharedImport importInPieces(const TempDirectory& dir, const std::string& csv,
                            ImportOptions options = {}) {
    dir.write("neu.csv", csv);
    options.csvSharing = CsvSharing{3, 1};
    SharedImport run;
    NamedAddressFile file((dir / "kunden").string());
    const int input = ::open((dir / "neu.csv").c_str(), O_RDONLY);
    try {
        importAddresses(file, input, "neu.csv", options,
                        [&](const std::string& message) { run.messages.push_back(message); });
    } catch (const ToolError& e) {
        run.failure = e.what();
    }
    ::close(input);
    return run;
}

TEST(Import, RowsMadeOnHelpersGiveWhatOneReadingInOrderGives) {
    // Windows-1252, which only line 52 shows: the pieces cut before it was handed on (all of
    // them: the input comes in one feed) were made with the encoding undecided.
    TempDirectory dir;
    std::string csv = "Vorname;Nachname;Ort\r\n", expected;
    for (int i = 2; i <= 100; ++i) {
        const std::string n = std::to_string(i);
        if (i < 52) {
            csv += "Max" + n + ";Muster;Ulm\r\n";
            expected +=
                recordOf({("Max" + n).c_str(), "Muster", "", "", "Ulm", "", "", "", "", "", ""});
        } else {
            csv += "J\xf6rg" + n + ";Wei\xdf;M\xfcnchen\r\n";
            expected +=
                recordOf({("Jörg" + n).c_str(), "Weiß", "", "", "München", "", "", "", "", "", ""});
        }
    }
    SharedImport run = importInPieces(dir, csv);
    EXPECT_EQ(run.failure, "");
    EXPECT_EQ(dir.read("KUNDEN.ETT"), expected);

    // Bytes that would be UTF-8 ("ĵ", which the code page lacks) in a piece cut before line 2
    // decided for Windows-1252 ("Äµ", which it has).
    TempDirectory late;
    run = importInPieces(late, "Vorname,Nachname\nJ\xf6rg,x\n\xc4\xb5,y\n");
    EXPECT_EQ(run.failure, "");
    EXPECT_EQ(late.read("KUNDEN.ETT"),
              recordOf({"Jörg", "x", "", "", "", "", "", "", "", "", ""}) +
                  recordOf({"Äµ", "y", "", "", "", "", "", "", "", "", ""}));

    // UTF-8 from line 3 on, and one line that is not.
    TempDirectory mixed;
    csv = "Vorname,Nachname\nHans,Muster\nJörg,Weiß\n";
    for (int i = 4; i <= 100; ++i) csv += (i == 80 ? "M\xfcller,x\n" : "Jörg,Weiß\n");
    run = importInPieces(mixed, csv);
    EXPECT_NE(run.failure.find("line 80: the text is not valid UTF-8"), std::string::npos)
        << run.failure;
    EXPECT_FALSE(mixed.exists("KUNDEN.ETT"));
}

TEST(Import, RefusalsInManyPiecesAreNamedInTheirOrderAndCountedOnce) {
    std::string csv = "Vorname,Ort\n";
    for (int i = 2; i <= 100; ++i)
        csv +=
            "Eva," + std::string(i == 30 || i == 60 ? "Neustadt an der Weinstraße" : "Ulm") + "\n";
    const std::string tooLong =
        ": city (Ort): \"Neustadt an der Weinstraße\" has 26 characters, the field holds 15";
    TempDirectory dir;
    dir.write("KUNDEN.ETT", fewFields);
    ImportOptions options;
    options.problemsShown = 1;
    SharedImport refused = importInPieces(dir, csv, options);
    EXPECT_EQ(refused.messages, (std::vector<std::string>{"line 30" + tooLong, "... and 1 more"}));
    EXPECT_EQ(refused.failure,
              "2 values do not fit (--cut cuts them): nothing imported, KUNDEN.ETT is unchanged");
    EXPECT_EQ(dir.read("KUNDEN.ETT"), fewFields);

    options.cut = true;
    SharedImport cut = importInPieces(dir, csv, options);
    EXPECT_EQ(cut.failure, "");
    const std::string stored = ": stored as \"Neustadt an der\"";
    EXPECT_EQ(cut.messages, (std::vector<std::string>{"line 30" + tooLong + stored,
                                                      "line 60" + tooLong + stored}));
    const std::string ulm = recordOf({"Eva", "", "", "", "Ulm", "", "", "", "", "", ""});
    const std::string neustadt =
        recordOf({"Eva", "", "", "", "Neustadt an der", "", "", "", "", "", ""});
    std::string expected = fewFields;
    for (int i = 2; i <= 100; ++i) expected += i == 30 || i == 60 ? neustadt : ulm;
    EXPECT_EQ(dir.read("KUNDEN.ETT"), expected);
}

TEST(Import, AMissingFileAppearsWithTheModeOfANewAddressFileAndNothingBeside) {
    TempDirectory dir;
    dir.write("neu.csv", "Vorname,Nachname\nEva,Maier\n");
    const mode_t mask = ::umask(022);
    ToolRun run = runTool(importTool, {"kunden", "neu.csv"}, dir.path);
    ::umask(mask);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(dir.names(), (std::set<std::string>{"KUNDEN.ETT", "neu.csv"}));
    struct stat st {};
    ASSERT_EQ(::stat((dir / "KUNDEN.ETT").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(dir.read("KUNDEN.ETT"),
              recordOf({"Eva", "Maier", "", "", "", "", "", "", "", "", ""}));
}

TEST(Import, NewRecordsTakeThePlaceOfAPartialTail) {
    TempDirectory dir;
    dir.write("KUNDEN.ETT", fewFields + "partial");
    dir.write("neu.csv", "Vorname,Nachname\nEva,Maier\n");
    ToolRun run = runTool(importTool, {"kunden", "neu.csv"}, dir.path);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.err.find("KUNDEN.ETT ended in 7 bytes that were no whole record"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(dir.read("KUNDEN.ETT"),
              fewFields + recordOf({"Eva", "Maier", "", "", "", "", "", "", "", "", ""}));
}

}  // namespace
}  // namespace kartolino::tools
