// kartolino-export and kartolino-import as a user runs them, and the import's all-or-nothing
// under failures that only a child process can be put under (a file size limit, a running
// program's lock).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/Cp437.h"
#include "platform/FaultSeam.h"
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
// A five-digit post code as the import keeps it, before the city; and an address without
// names, as an import may make.
const std::string fiveDigits =
    recordOf({"Jürgen", "Möller", "Hauptstraße 5", "", "50667 Köln", "", "", "", "", "", ""});
const std::string withoutNames =
    recordOf({"", "", "Domkloster 4", "", "50667 Köln", "0221 17940", "", "", "", "", ""});

TEST(ExportImport, RoundTripGivesTheSameOutputAndTheSameFile) {
    TempDirectory dir;
    const std::string addresses =
        fullRecord + fewFields + nameWithSemicolon + fiveDigits + withoutNames;
    dir.write("KUNDEN.ETT", addresses);
    struct Format {
        std::vector<std::string> options;
        const char* file;
        const char* layout;  // as the import tells it
    };
    const Format formats[] = {
        {{},
         "kunden.csv",
         "the program's own layout: columns used: firstName, lastName, street, "
         "postCode, city, phone, telex, fax, remark1, remark2, remark3"},
        {{"--semicolon"}, "kunden.csv", "the program's own layout: columns used: firstName, "},
        {{"--vcard"}, "kunden.vcf", "vCard: properties used: FN, N, ADR, TEL, NOTE, KIND"},
        {{"--bom"}, "kunden.csv", "the program's own layout: columns used: firstName, "},
        {{"--header", "de"},
         "kunden.csv",
         "the program's own layout: columns used: Vorname, Nachname, Straße, PLZ, Ort, "},
        {{"--header", "outlook", "--semicolon"},
         "kunden.csv",
         "Outlook (English): columns used: First Name, Last Name, Home Street, "},
        {{"--header", "google"},
         "kunden.csv",
         "Google Contacts (current layout): columns used: First Name, "},
    };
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
        EXPECT_TRUE(import.err.starts_with(std::string("kartolino-import: ") + f.layout))
            << import.err;
        EXPECT_TRUE(import.err.ends_with(
            "kartolino-import: 2 post codes of more than 4 characters written before the city\n"
            "kartolino-import: 5 addresses appended to " +
            copy + ".ETT (new), records 1 to 5\n"))
            << import.err;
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

TEST(ExportImport, ExportSkipsRecordsOfZeroBytesAndAPartialTailAndSaysSo) {
    TempDirectory dir;
    dir.write("KUNDEN.ETT", fewFields + std::string(295, '\0') + nameWithSemicolon + "abc");
    ToolRun run = runTool(exportTool, {"kunden"}, dir.path);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 3) << "header and two rows";
    EXPECT_EQ(run.err,
              "kartolino-export: KUNDEN.ETT: record 2 holds zero bytes, no address: skipped\n"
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
              "\xEF\xBB\xBFNachname,Vorname,Geburtstag,PLZ,Ort,Straße/H.Nr,Bemerkung 1\r\n"
              "\"Müller, Söhne\",Hans,1.4.1961,7000,Stuttgart,\"Am \"\"Alten\"\" Markt 1\","
              "\"zweite\r\nZeile\"\r\n"
              "Weiß,Jörg,,8000,München,,\r\n"
              ",,,,,,\r\n");
    ToolRun run = runTool(importTool, {"kunden", "tabelle.csv"}, dir.path);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("kartolino-import: columns left out: Geburtstag\n"), std::string::npos)
        << run.err;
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

TEST(Import, ReadsAVCardWithFoldedLinesAndSeveralTelephonesRefusingWhatHasNoFieldWithoutFit) {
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
              "kartolino-import: card 1: TEL \"0171/55555\": is a further telephone\n"
              "kartolino-import: card 1: ADR \"Germany\": has no field of its own\n"
              "kartolino-import: 2 values do not fit (--fit fits them in): nothing imported, "
              "KUNDEN.ETT is unchanged\n");
    EXPECT_EQ(dir.read("KUNDEN.ETT"), fewFields);

    ToolRun fit = runTool(importTool, {"kunden", "kontakt.vcf", "--fit"}, dir.path);
    EXPECT_EQ(fit.status, 0) << fit.err;
    EXPECT_NE(fit.err.find("card 1: TEL \"0171/55555\": is a further telephone: moved to "
                           "remark 3 as \"Mobil: 0171/55555\""),
              std::string::npos)
        << fit.err;
    EXPECT_EQ(dir.read("KUNDEN.ETT"),
              fewFields + recordOf({"Jörg", "Weiß", "Lange Straße 1", "7000", "Stuttgart",
                                    "0711/1234", "72123", "0711/1235", "Erste Zeile",
                                    "Zweite, mit Komma", "Mobil: 0171/55555; Land: Germany"}));
    // --cut, which cut numbers, is gone.
    ToolRun cut = runTool(importTool, {"kunden", "kontakt.vcf", "--cut"}, dir.path);
    EXPECT_EQ(cut.status, exitStatus::usage);
    EXPECT_TRUE(cut.err.starts_with("kartolino-import: --cut is gone: --fit ")) << cut.err;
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
         "line 3: city \"Neustadt an der Weinstraße\": has 26 characters, the field holds 15"},
        {"zeichen.csv", "Vorname,Nachname\nJosé,Łukasz\n",
         "line 2: Nachname \"Łukasz\": holds \"Ł\", which code page 437 lacks"},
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

TEST(Import, FitCutsTextAtAWordAndTellsWhat) {
    TempDirectory dir;
    dir.write("lang.csv", "Vorname,Nachname,Ort\nEva,Maier,Neustadt an der Weinstraße\n");
    ToolRun run = runTool(importTool, {"kunden", "lang.csv", "--fit"}, dir.path);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.err.find("line 2: Ort \"Neustadt an der Weinstraße\": has 26 characters, the "
                           "field holds 15: stored as \"Neustadt an der\""),
              std::string::npos)
        << run.err;
    EXPECT_EQ(dir.read("KUNDEN.ETT"),
              recordOf({"Eva", "Maier", "", "", "Neustadt an der", "", "", "", "", "", ""}));
}

// The tools speak German where the environment asks for it (also with a language whose locale
// is not installed, and through LANGUAGE under a locale other than C), English otherwise:
// their help, their refusals, the summary.
TEST(ExportImport, TheToolsSpeakGermanUnderAGermanLocaleAndEnglishOtherwise) {
    TempDirectory dir;
    dir.write("KUNDEN.ETT", fewFields);
    dir.write("lang.csv", "Vorname,Nachname,Ort\nEva,Maier,Neustadt an der Weinstraße\n");
    struct Language {
        std::vector<std::string> environment;
        bool german;
    };
    const Language languages[] = {
        {{}, false},
        {{"LANGUAGE=de"}, true},  // and LC_ALL=C.UTF-8
        {{"LC_ALL", "LANG=de_DE.UTF-8"}, true},
        {{"LC_ALL", "LC_MESSAGES=de_AT.UTF-8", "LANG=en_GB.UTF-8"}, true},
        {{"LC_ALL=C", "LANGUAGE=de"}, false},  // C is English whatever LANGUAGE says
        {{"LC_ALL", "LANG=fr_FR.UTF-8"}, false},
    };
    for (const Language& l : languages) {
        SCOPED_TRACE(testing::PrintToString(l.environment));
        ToolRun help = runTool(importTool, {"--help"}, dir.path, "", l.environment);
        EXPECT_EQ(help.status, 0);
        EXPECT_TRUE(help.out.starts_with(l.german ? "Aufruf: kartolino-import NAME DATEI "
                                                  : "usage: kartolino-import NAME FILE "))
            << help.out;
        ToolRun refused = runTool(importTool, {"kunden", "lang.csv"}, dir.path, "", l.environment);
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.err,
                  l.german
                      ? "kartolino-import: Zeile 2: Ort \"Neustadt an der Weinstraße\": hat 26 "
                        "Zeichen, das Feld fasst 15\n"
                        "kartolino-import: 1 Wert passt nicht (--fit bringt ihn unter): "
                        "nichts importiert, KUNDEN.ETT ist unverändert\n"
                      : "kartolino-import: line 2: Ort \"Neustadt an der Weinstraße\": has 26 "
                        "characters, the field holds 15\n"
                        "kartolino-import: 1 value does not fit (--fit fits it in): nothing "
                        "imported, KUNDEN.ETT is unchanged\n");
        ToolRun badOption =
            runTool(exportTool, {"kunden", "--header", "fr"}, dir.path, "", l.environment);
        EXPECT_EQ(badOption.status, exitStatus::usage);
        EXPECT_TRUE(badOption.err.starts_with(l.german
                                                  ? "kartolino-export: --header nimmt en, de, "
                                                  : "kartolino-export: --header takes en, de, "))
            << badOption.err;
    }
    EXPECT_EQ(dir.read("KUNDEN.ETT"), fewFields);
}

// Runs `work` in a child process; its exit status.
int inChild(const std::function<int()>& work) {
    pid_t child = ::fork();
    if (child == 0) ::_exit(work());
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A second process that holds a file as `hold` opens it (as the program holds an address file
// while a function works on it), from the construction until the end. `hold` calls its
// argument while it holds the file.
class HeldInChild {
  public:
    using Hold = std::function<void(const std::function<void()>& whileHeld)>;
    explicit HeldInChild(const Hold& hold) {
        int holding[2];
        if (::pipe(holding) != 0 || ::pipe(done_) != 0) std::abort();
        child_ = ::fork();
        if (child_ == 0) {
            hold([&] {
                char c = 'x';
                if (::write(holding[1], &c, 1) != 1 || ::read(done_[0], &c, 1) != 1) ::_exit(1);
            });
            ::_exit(0);
        }
        char c = 0;
        if (::read(holding[0], &c, 1) != 1) std::abort();
        ::close(holding[0]);
        ::close(holding[1]);
    }
    ~HeldInChild() {
        char c = 'x';
        if (::write(done_[1], &c, 1) == 1) ::waitpid(child_, nullptr, 0);
        ::close(done_[0]);
        ::close(done_[1]);
    }
    HeldInChild(const HeldInChild&) = delete;
    HeldInChild& operator=(const HeldInChild&) = delete;

  private:
    pid_t child_ = -1;
    int done_[2] = {-1, -1};
};

TEST(ExportImport, WaitForNoRunningProgramButSayTheFileIsInUse) {
    TempDirectory dir;
    dir.write("KUNDEN.ETT", fullRecord);
    dir.write("neu.csv", "Vorname,Nachname\nEva,Maier\n");
    const std::string inUse =
        "KUNDEN.ETT is in use by a running KARTOLINO: leave the function that works on it and "
        "try again\n";
    {
        HeldInChild program([&](const std::function<void()>& whileHeld) {
            Files files(dir.path);
            RecordFile file = files.open("KUNDEN.ETT", addressRecordLength);
            whileHeld();
        });
        ToolRun import = runTool(importTool, {"kunden", "neu.csv"}, dir.path);
        EXPECT_EQ(import.status, exitStatus::fileInUse);
        EXPECT_EQ(import.err, "kartolino-import: " + inUse);
        ToolRun exported = runTool(exportTool, {"kunden"}, dir.path);
        EXPECT_EQ(exported.status, exitStatus::fileInUse);
        EXPECT_EQ(exported.err, "kartolino-export: " + inUse);
        EXPECT_EQ(exported.out, "");
        EXPECT_EQ(dir.read("KUNDEN.ETT"), fullRecord);
        EXPECT_EQ(dir.names(), (std::set<std::string>{"KUNDEN.ETT", "neu.csv"}));
    }
    EXPECT_EQ(runTool(importTool, {"kunden", "neu.csv"}, dir.path).status, 0) << "once it let go";
    EXPECT_EQ(runTool(exportTool, {"kunden"}, dir.path).status, 0);
}

std::string rowsOfCsv(int rows) {
    std::string csv = "Vorname,Nachname\n";
    for (int i = 0; i < rows; ++i) csv += "Max" + std::to_string(i) + ",Muster\n";
    return csv;
}

std::string recordsOfCsv(int rows) {
    std::string records;
    for (int i = 0; i < rows; ++i) {
        const std::string name = "Max" + std::to_string(i);
        records += recordOf({name.c_str(), "Muster", "", "", "", "", "", "", "", "", ""});
    }
    return records;
}

// An import of `rows` addresses under a file size limit, in a child process: 2 where it failed
// and said that the address file is unchanged, 1 for another failure, 0 where it worked.
int importUnderLimit(const TempDirectory& dir, int rows, rlim_t limit) {
    dir.write("neu.csv", rowsOfCsv(rows));
    return inChild([&] {
        rlimit rl{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &rl);
        try {
            NamedAddressFile file((dir / "kunden").string());
            int input = ::open((dir / "neu.csv").c_str(), O_RDONLY);
            importAddresses(file, input, "neu.csv", {}, [](const std::string&) {});
            return 0;
        } catch (const ToolError& e) {
            return std::string(e.what()).find("is unchanged") != std::string::npos ? 2 : 1;
        }
    });
}

TEST(Import, AFileSizeLimitLeavesTheFileAsItWasAndNothingBeside) {
    TempDirectory dir;
    std::string before;
    for (int i = 0; i < 100; ++i) before += fullRecord;
    before += "partial";  // a tail that the new records would take the place of
    dir.write("KUNDEN.ETT", before);
    // The new version, old records and new, is larger than the limit allows.
    EXPECT_EQ(importUnderLimit(dir, 20, before.size() + 10 * 295), 2);
    EXPECT_EQ(dir.read("KUNDEN.ETT"), before);
    EXPECT_EQ(dir.names(), (std::set<std::string>{"KUNDEN.ETT", "neu.csv"}));

    // Where already the new records do not fit, a missing file is not even made.
    TempDirectory empty;
    EXPECT_EQ(importUnderLimit(empty, 20, 2000), 1);
    EXPECT_EQ(empty.names(), (std::set<std::string>{"neu.csv"}));
}

// An import in this process (so that the fault seam reaches its calls): its messages, and the
// failure's text and exit status.
struct SharedImport {
    std::vector<std::string> messages;
    std::string failure;
    int status = 0;
};
SharedImport importInProcess(const TempDirectory& dir, const std::string& csv,
                             const ImportOptions& options = {}) {
    dir.write("neu.csv", csv);
    SharedImport run;
    const int input = ::open((dir / "neu.csv").c_str(), O_RDONLY);
    try {
        NamedAddressFile file((dir / "kunden").string());
        importAddresses(file, input, "neu.csv", options,
                        [&](const std::string& message) { run.messages.push_back(message); });
    } catch (const ToolError& e) {
        run.failure = e.what();
        run.status = e.status;
    }
    ::close(input);
    std::filesystem::remove(dir / "neu.csv");
    return run;
}

// The same with its CSV cut into a piece for every row, parsed and made into records on three
// helpers.
SharedImport importInPieces(const TempDirectory& dir, const std::string& csv,
                            ImportOptions options = {}) {
    options.csvSharing = CsvSharing{3, 1};
    return importInProcess(dir, csv, options);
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

// The rows of the program's own layout whose values fit as they are go straight into their
// records; a column that the fitting needs ("Firma") makes every row go through it. Both give
// the same records and say the same, also for rows at every edge of "as they are".
TEST(Import, OwnRowsStoredAsTheyAreGiveWhatTheFittingGives) {
    using Row = std::vector<std::string>;  // the eleven fields, and what lies beyond the header
    const Row rows[] = {
        {"Max", "Muster", "Hauptstraße 5", "7000", "Stuttgart", "0711/1", "72123", "0711/1", "eins",
         "zwei", "drei"},                                        // phone and fax one
        {"Jürgen", "Möller", "Hauptstraße 5", "50667", "Köln"},  // five digits
        {"Max ", "Muster"},                                      // a blank at its end
        {" Max", "Muster", "  "},                                // blanks only
        {"Mu\u0308ller", "Ma\u00dfer", "a\tb"},                  // an accent, a tab
        {"Hans-Jürgen Maß", "Müller-Lüdensch", "Königstraße 123, Hinterhaus li", "7000",
         "Schwäbisch Gmün", "07171/123456", "7248123 abcd", "07171/123457"},  // full fields
        {"Hans-Jürgen Maßx", "Müller-Lüdenschx", "", "12345"},                // one too many
        {"Łukasz", "Nowak"},                                                  // a character lacking
        {},                                                                   // empty
        {"", "", "", "", "", "", "", "", "", "", "", "nur jenseits der Kopfzeile"},
        {"Eva", "", "", "", "", "", "", "", "", "", "", "ein Wert jenseits"},
    };
    auto csvOf = [](const Row& row) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i)
            line += (i > 0 ? "," : "") + ("\"" + row[i] + "\"");
        return line + "\n";
    };
    const Row header = {"Vorname",     "Nachname",    "Straße",     "PLZ",
                        "Ort",         "Telefon",     "Telex",      "Telefax",
                        "Bemerkung 1", "Bemerkung 2", "Bemerkung 3"};
    Row withFirm = header;
    withFirm.push_back("Firma");
    std::string own = csvOf(header), fitted = csvOf(withFirm);
    for (Row row : rows) {
        row.resize(std::max<std::size_t>(row.size(), 1));
        own += csvOf(row);
        row.resize(std::max<std::size_t>(row.size(), 11));
        row.insert(row.begin() + 11, "");  // no firm
        fitted += csvOf(row);
    }
    ImportOptions options;
    options.fit = true;
    TempDirectory a, b;
    SharedImport straight = importInPieces(a, own, options);
    SharedImport throughFitting = importInPieces(b, fitted, options);
    EXPECT_EQ(straight.failure, "");
    EXPECT_EQ(straight.messages, throughFitting.messages);
    EXPECT_EQ(a.read("KUNDEN.ETT"), b.read("KUNDEN.ETT"));
    EXPECT_EQ(a.read("KUNDEN.ETT").size(), 9u * addressRecordLength) << "the empty rows skipped";
}

TEST(Import, RefusalsInManyPiecesAreNamedInTheirOrderAndCountedOnce) {
    std::string csv = "Vorname,Ort\n";
    for (int i = 2; i <= 100; ++i)
        csv +=
            "Eva," + std::string(i == 30 || i == 60 ? "Neustadt an der Weinstraße" : "Ulm") + "\n";
    const std::string tooLong =
        ": Ort \"Neustadt an der Weinstraße\": has 26 characters, the field holds 15";
    TempDirectory dir;
    dir.write("KUNDEN.ETT", fewFields);
    ImportOptions options;
    options.problemsShown = 1;
    SharedImport refused = importInPieces(dir, csv, options);
    EXPECT_EQ(refused.messages, (std::vector<std::string>{"line 30" + tooLong, "... and 1 more"}));
    EXPECT_EQ(refused.failure,
              "2 values do not fit (--fit fits them in): nothing imported, KUNDEN.ETT is "
              "unchanged");
    EXPECT_EQ(dir.read("KUNDEN.ETT"), fewFields);

    options.fit = true;
    SharedImport fit = importInPieces(dir, csv, options);
    EXPECT_EQ(fit.failure, "");
    const std::string stored = ": stored as \"Neustadt an der\"";
    EXPECT_EQ(fit.messages, (std::vector<std::string>{"line 30" + tooLong + stored,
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

// The names of the folder that begin with ".KUNDEN.ETT.": new versions of KUNDEN.ETT that
// were being built.
std::set<std::string> hiddenVersions(const TempDirectory& dir) {
    std::set<std::string> hidden;
    for (const std::string& name : dir.names())
        if (name.starts_with(".KUNDEN.ETT.")) hidden.insert(name);
    return hidden;
}

using faults::FaultPlan;
using faults::Operation;

TEST(Import, AFailureOfAnyStepOfTheNewVersionLeavesTheFileAsItWasAndNothingBeside) {
    struct Case {
        Operation operation;
        int error;
        bool onlyOntoAFile;  // a missing file has no records to copy
    };
    const Case cases[] = {
        {Operation::write, ENOSPC, false},  // the new records
        {Operation::sync, EIO, false},      // the new file to the disk, before its rename
        {Operation::copy, EIO, true},       // the old records into the new file
        {Operation::rename, EIO, false},    // its link, and the rename (or the link) after
        {Operation::list, EACCES, false},   // no tidying up: no failure either
    };
    const std::string before = fullRecord + fewFields + "tail";
    for (bool onto : {true, false}) {
        for (const Case& c : cases) {
            if (c.onlyOntoAFile && !onto) continue;
            SCOPED_TRACE(faults::nameOf(c.operation) + (onto ? " onto a file" : " a new file"));
            TempDirectory dir;
            if (onto) dir.write("KUNDEN.ETT", before);
            FaultPlan plan;
            plan.failFrom(c.operation, 1, c.error);
            SharedImport run = importInProcess(dir, rowsOfCsv(3));
            if (c.operation == Operation::list) {
                EXPECT_EQ(run.failure, "");
                EXPECT_EQ(dir.read("KUNDEN.ETT"),
                          (onto ? fullRecord + fewFields : "") + recordsOfCsv(3));
                continue;
            }
            EXPECT_EQ(run.status, exitStatus::failed);
            EXPECT_NE(run.failure.find(std::strerror(c.error)), std::string::npos) << run.failure;
            if (onto) {
                EXPECT_TRUE(run.failure.ends_with("nothing imported, KUNDEN.ETT is unchanged"))
                    << run.failure;
                EXPECT_EQ(dir.read("KUNDEN.ETT"), before);
                EXPECT_EQ(dir.names(), std::set<std::string>{"KUNDEN.ETT"});
            } else {
                EXPECT_TRUE(run.failure.ends_with("nothing imported, KUNDEN.ETT was not made"))
                    << run.failure;
                EXPECT_EQ(dir.names(), std::set<std::string>{});
            }
        }
    }
}

TEST(Import, AFailingSyncOfTheFolderAfterTheRenameSaysThatTheRecordsAreIn) {
    TempDirectory dir;
    dir.write("KUNDEN.ETT", fewFields);
    FaultPlan plan;
    plan.failAt(Operation::sync, 2, EIO);  // after the new file's own sync
    SharedImport run = importInProcess(dir, rowsOfCsv(2));
    EXPECT_EQ(run.status, exitStatus::failed);
    EXPECT_EQ(run.failure,
              "KUNDEN.ETT holds the new records, but its folder could not be brought to the "
              "disk: " +
                  std::string(std::strerror(EIO)));
    EXPECT_EQ(dir.read("KUNDEN.ETT"), fewFields + recordsOfCsv(2));
}

TEST(Import, TakesAnotherWayWhereTheFileSystemLacksOne) {
    struct Case {
        const char* what;
        Operation operation;
        int error;
        const char* target;
        bool onwards;
    };
    const Case cases[] = {
        {"no unnamed files (NFS)", Operation::open, EOPNOTSUPP, ".", true},
        {"an unnamed file that cannot be named", Operation::rename, ENOENT, "", false},
        {"no copy inside the kernel", Operation::copy, EXDEV, "", true},
    };
    for (bool onto : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (onto ? " onto a file" : " a new file"));
            TempDirectory dir;
            if (onto) dir.write("KUNDEN.ETT", fewFields + "tail");
            FaultPlan plan;
            if (c.onwards)
                plan.failFrom(c.operation, 1, c.error, c.target);
            else
                plan.failAt(c.operation, 1, c.error, c.target);
            SharedImport run = importInProcess(dir, rowsOfCsv(50));
            EXPECT_EQ(run.failure, "");
            EXPECT_EQ(dir.read("KUNDEN.ETT"), (onto ? fewFields : "") + recordsOfCsv(50));
            EXPECT_EQ(dir.names(), std::set<std::string>{"KUNDEN.ETT"});
            if (c.operation == Operation::copy && onto) {
                EXPECT_GT(plan.calls(Operation::read, "KUNDEN.ETT"), 0) << "read and written";
            }
        }
    }
}

TEST(Import, WithoutUnnamedFilesTheNewVersionIsHiddenWhileItIsBuiltAndGoesOnAFailure) {
    TempDirectory dir;
    dir.write("KUNDEN.ETT", fewFields);
    std::set<std::string> whileSynced;
    FaultPlan plan;
    plan.failFrom(Operation::open, 1, EOPNOTSUPP, ".")
        .failAt(Operation::sync, 1, EIO)
        .whenInjected([&](Operation operation) {
            if (operation == Operation::sync) whileSynced = hiddenVersions(dir);
        });
    SharedImport run = importInProcess(dir, rowsOfCsv(5));
    EXPECT_EQ(run.status, exitStatus::failed);
    ASSERT_EQ(whileSynced.size(), 1u);
    EXPECT_EQ(whileSynced.begin()->size(), std::string(".KUNDEN.ETT.XXXXXX").size());
    EXPECT_EQ(dir.read("KUNDEN.ETT"), fewFields);
    EXPECT_EQ(dir.names(), std::set<std::string>{"KUNDEN.ETT"});
}

TEST(Import, RemovesNewVersionsThatAKilledImportLeftButNotThoseBeingBuilt) {
    TempDirectory dir;
    dir.write("KUNDEN.ETT", fewFields);
    dir.write(".KUNDEN.ETT.Stale1", fewFields);
    dir.write(".KUNDEN.ETT.Live22", fewFields);
    dir.write(".KUNDEN.ETT.other", "not one of them");
    HeldInChild building([&](const std::function<void()>& whileHeld) {
        const int fd = ::open((dir / ".KUNDEN.ETT.Live22").c_str(), O_RDWR);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0) whileHeld();
    });
    dir.write("neu.csv", rowsOfCsv(2));
    ToolRun run = runTool(importTool, {"kunden", "neu.csv"}, dir.path);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(dir.names(), (std::set<std::string>{"KUNDEN.ETT", "neu.csv", ".KUNDEN.ETT.Live22",
                                                  ".KUNDEN.ETT.other"}));
    EXPECT_EQ(dir.read("KUNDEN.ETT"), fewFields + recordsOfCsv(2));
}

// The status with which `pid` ended, or -1 when it did not end within some seconds (then it is
// killed).
int endOf(pid_t pid) {
    for (int i = 0; i < 1000; ++i) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status) + 1000;
        ::usleep(10'000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
}

// Whether the process has a handler for `signal` (its "SigCgt" mask says so).
bool catches(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("SigCgt:"))
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

TEST(Import, SigtermSighupAndSigintEndItAtOnceWithNothingChanged) {
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        TempDirectory dir;
        const std::string before = fullRecord + fewFields;
        dir.write("KUNDEN.ETT", before);
        int input[2];
        ASSERT_EQ(::pipe(input), 0);
        const std::string err = (dir / "err").string();
        const pid_t import = ::fork();
        if (import == 0) {
            ::dup2(input[0], STDIN_FILENO);
            ::close(input[1]);
            const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(errFd, STDERR_FILENO);
            if (::chdir(dir.path.c_str()) != 0) ::_exit(126);
            ::execl(importTool.c_str(), importTool.c_str(), "kunden", "-", "--csv", nullptr);
            ::_exit(127);
        }
        ::close(input[0]);
        // Rows come, and then the import waits for more: the signal ends the wait.
        const std::string rows = rowsOfCsv(2000);
        ASSERT_EQ(::write(input[1], rows.data(), rows.size()), static_cast<ssize_t>(rows.size()));
        for (int i = 0; i < 500 && !catches(import, signal); ++i) ::usleep(10'000);
        ::kill(import, signal);
        EXPECT_EQ(endOf(import), 128 + signal);
        ::close(input[1]);
        EXPECT_EQ(test::fileText(err), std::string("kartolino-import: ended by SIG") +
                                           sigabbrev_np(signal) +
                                           ": nothing imported, KUNDEN.ETT is unchanged\n");
        std::filesystem::remove(err);
        EXPECT_EQ(dir.read("KUNDEN.ETT"), before);
        EXPECT_EQ(dir.names(), std::set<std::string>{"KUNDEN.ETT"});
    }
}

TEST(Import, ASignalRemovesTheHiddenNewVersion) {
    TempDirectory dir;
    dir.write("KUNDEN.ETT", fewFields);
    FaultPlan plan;
    plan.failFrom(Operation::open, 1, EOPNOTSUPP, ".");  // a named new version
    int input[2];
    ASSERT_EQ(::pipe(input), 0);
    const pthread_t importing = ::pthread_self();
    std::set<std::string> hidden;
    std::thread feeding([&] {
        const std::string rows = rowsOfCsv(100);
        if (::write(input[1], rows.data(), rows.size()) != static_cast<ssize_t>(rows.size()))
            return;
        for (int i = 0; i < 500 && hidden.empty(); ++i) {
            ::usleep(10'000);
            hidden = hiddenVersions(dir);
        }
        ::pthread_kill(importing, SIGTERM);
    });
    std::string failure;
    int status = 0;
    try {
        NamedAddressFile file((dir / "kunden").string());
        importAddresses(file, input[0], "", {}, [](const std::string&) {});
    } catch (const ToolError& e) {
        failure = e.what();
        status = e.status;
    }
    feeding.join();
    ::close(input[0]);
    ::close(input[1]);
    EXPECT_EQ(hidden.size(), 1u);
    EXPECT_EQ(status, 128 + SIGTERM);
    EXPECT_EQ(failure, "ended by SIGTERM: nothing imported, KUNDEN.ETT is unchanged");
    EXPECT_EQ(dir.read("KUNDEN.ETT"), fewFields);
    EXPECT_EQ(dir.names(), std::set<std::string>{"KUNDEN.ETT"});
}

TEST(Import, AFileThatTheProgramMakesMeanwhileGetsTheNewRecordsAfterItsOwn) {
    TempDirectory dir;
    int input[2];
    ASSERT_EQ(::pipe(input), 0);
    std::thread feeding([&] {
        const std::string rows = rowsOfCsv(3);
        if (::write(input[1], rows.data(), rows.size()) == static_cast<ssize_t>(rows.size())) {
            // Once the import has read them and waits for more, a running program makes the
            // file and stores one address.
            int unread = 1;
            for (int i = 0; i < 1000 && unread > 0; ++i) {
                ::usleep(1000);
                if (::ioctl(input[0], FIONREAD, &unread) != 0) break;
            }
            Files files(dir.path);
            RecordFile file = files.open("kunden.ett", addressRecordLength);
            std::copy(fewFields.begin(), fewFields.end(), file.buffer().begin());
            file.put(1);
        }
        ::close(input[1]);
    });
    ImportSummary summary;
    try {
        NamedAddressFile file((dir / "kunden").string());
        summary = importAddresses(file, input[0], "", {}, [](const std::string&) {});
    } catch (const ToolError& e) {
        ADD_FAILURE() << e.what();
    }
    feeding.join();
    ::close(input[0]);
    EXPECT_FALSE(summary.created);
    EXPECT_EQ(summary.recordsBefore, 1);
    EXPECT_EQ(dir.read("KUNDEN.ETT"), fewFields + recordsOfCsv(3));
    EXPECT_EQ(dir.names(), std::set<std::string>{"KUNDEN.ETT"});
}

TEST(Import, TheNewVersionKeepsTheModeTheOwnerAndTheSymbolicLinkOfTheOldOne) {
    TempDirectory dir;
    dir.write("KUNDEN.ETT", fewFields);
    ::chmod((dir / "KUNDEN.ETT").c_str(), 0640);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown((dir / "KUNDEN.ETT").c_str(), 1234, 5678), 0);
    }
    std::filesystem::create_directory(dir / "daten");
    dir.write("daten/ECHT.ETT", fullRecord);
    std::filesystem::create_symlink("daten/ECHT.ETT", dir / "LINK.ETT");
    dir.write("neu.csv", rowsOfCsv(1));
    const mode_t mask = ::umask(022);
    ToolRun kunden = runTool(importTool, {"kunden", "neu.csv"}, dir.path);
    ToolRun link = runTool(importTool, {"link", "neu.csv"}, dir.path);
    ::umask(mask);
    EXPECT_EQ(kunden.status, 0) << kunden.err;
    EXPECT_EQ(link.status, 0) << link.err;
    struct stat st {};
    ASSERT_EQ(::stat((dir / "KUNDEN.ETT").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(std::make_pair(st.st_uid, st.st_gid), std::make_pair(1234u, 5678u));
    }
    EXPECT_EQ(dir.read("KUNDEN.ETT"), fewFields + recordsOfCsv(1));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "LINK.ETT"));
    EXPECT_EQ(dir.read("daten/ECHT.ETT"), fullRecord + recordsOfCsv(1));
    EXPECT_EQ(dir.names(), (std::set<std::string>{"KUNDEN.ETT", "LINK.ETT", "daten", "neu.csv"}));
}

TEST(Import, RefusesAFileWithASecondNameWhichANewVersionWouldPart) {
    TempDirectory dir;
    dir.write("KUNDEN.ETT", fewFields);
    std::filesystem::create_hard_link(dir / "KUNDEN.ETT", dir / "kopie");
    dir.write("neu.csv", rowsOfCsv(1));
    ToolRun run = runTool(importTool, {"kunden", "neu.csv"}, dir.path);
    EXPECT_EQ(run.status, exitStatus::failed);
    EXPECT_EQ(run.err,
              "kartolino-import: KUNDEN.ETT has 2 names (hard links), which a new version of it "
              "would part: nothing imported, KUNDEN.ETT is unchanged\n");
    EXPECT_EQ(dir.read("KUNDEN.ETT"), fewFields);
    EXPECT_EQ(std::filesystem::hard_link_count(dir / "kopie"), 2u);
}

TEST(ExportImport, AnAddressFileThatIsNoRegularFileIsRefusedWithoutWaiting) {
    struct Case {
        const char* kind;
        std::function<void(const std::filesystem::path&)> make;
    };
    const Case cases[] = {
        {"a FIFO", [](const auto& path) { ::mkfifo(path.c_str(), 0644); }},
        {"a folder", [](const auto& path) { std::filesystem::create_directory(path); }},
        {"a character device",
         [](const auto& path) { std::filesystem::create_symlink("/dev/null", path); }},
        {"a symbolic link that leads nowhere",
         [](const auto& path) { std::filesystem::create_symlink("nirgends", path); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        TempDirectory dir;
        c.make(dir / "KUNDEN.ETT");
        dir.write("neu.csv", rowsOfCsv(1));
        const std::string message =
            std::string("KUNDEN.ETT is ") + c.kind + ", not an address file\n";
        // A tool that waited for a writer to open the FIFO would be ended after 10 seconds.
        ToolRun exported = runTool("/usr/bin/timeout", {"10", exportTool, "kunden"}, dir.path);
        EXPECT_EQ(exported.status, exitStatus::failed);
        EXPECT_EQ(exported.err, "kartolino-export: " + message);
        ToolRun imported =
            runTool("/usr/bin/timeout", {"10", importTool, "kunden", "neu.csv"}, dir.path);
        EXPECT_EQ(imported.status, exitStatus::failed);
        EXPECT_EQ(imported.err, "kartolino-import: " + message);
        EXPECT_EQ(dir.names(), (std::set<std::string>{"KUNDEN.ETT", "neu.csv"}));
    }
}

TEST(ExportImport, NamesAreThoseThatTheProgramFormsInItsCodePage) {
    TempDirectory dir;
    {
        // The program's file for the name "müller".
        Files files(dir.path);
        RecordFile file = files.open(cp437::fromUtf8("müller.ett"), addressRecordLength);
        std::copy(fewFields.begin(), fewFields.end(), file.buffer().begin());
        file.put(1);
    }
    dir.write("neu.csv", rowsOfCsv(1));
    ToolRun import = runTool(importTool, {"Müller", "neu.csv"}, dir.path);
    EXPECT_EQ(import.status, 0) << import.err;
    EXPECT_TRUE(import.err.ends_with(
        "kartolino-import: one address appended to MüLLER.ETT, record 2\n"))
        << import.err;
    ToolRun exported = runTool(exportTool, {"müller"}, dir.path);
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(std::count(exported.out.begin(), exported.out.end(), '\n'), 3);
    EXPECT_EQ(dir.names().size(), 2u) << "one address file";

    ToolRun lacking = runTool(importTool, {"łódź", "neu.csv"}, dir.path);
    EXPECT_EQ(lacking.status, exitStatus::usage);
    EXPECT_NE(lacking.err.find("\"łódź\" holds \"ł\", which code page 437 lacks"),
              std::string::npos)
        << lacking.err;
    ToolRun steering = runTool(exportTool, {"a\x1b]0;x\x07"}, dir.path);
    EXPECT_EQ(steering.status, exitStatus::usage);
    EXPECT_NE(steering.err.find("\"a\\x1b]0;x\\x07\" is no name of an address file"),
              std::string::npos)
        << steering.err;
    EXPECT_EQ(dir.names().size(), 2u);
}

}  // namespace
}  // namespace kartolino::tools
