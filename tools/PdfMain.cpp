// kartolino-pdf [SPOOL] [-o FILE.pdf] [--lines N] [--first-lines N] [--paper a4|letter]
// kartolino-pdf [SPOOL] --sheet "BRAND PART" [--start N|ROW,COLUMN] [--outlines] [--offset X,Y]
// kartolino-pdf --list-sheets [WORD]
// The program's printer bytes (a spool file or standard input) as a PDF: pages of continuous
// paper, or a label run's labels on sheets of labels.
#include <fcntl.h>
#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "tools/CommandLine.h"
#include "tools/SpoolToPdf.h"
#include "tools/Translation.h"

using namespace kartolino::tools;

namespace {

constexpr const char* usage =
    N_("usage: kartolino-pdf [SPOOL] [-o FILE.pdf] [--lines N] [--first-lines N]\n"
       "                     [--paper continuous|a4|letter]\n"
       "       kartolino-pdf [SPOOL] [-o FILE.pdf] --sheet \"BRAND PART\" [--start N|ROW,COLUMN]\n"
       "                     [--outlines] [--offset X,Y]\n"
       "       kartolino-pdf --list-sheets [WORD]\n"
       "Turns what KARTOLINO sends to the printer (a spool file such as LPT1.PRN, or standard\n"
       "input) into a PDF, written to FILE.pdf or to standard output. With --sheet, the labels\n"
       "of a label run go onto sheets of labels, one in each cell, from cell N (1 = top left);\n"
       "--outlines draws the cells (alone, without input: a test print numbered by cell);\n"
       "--offset moves everything by X,Y millimetres. --list-sheets names the known sheets.\n");

constexpr int firstWarnings = 10;      // unknown escape sequences named one by one
constexpr double furthestOffset = 50;  // millimetres
constexpr std::size_t closestNames = 5;

std::string describe(const SkippedSequence& s) {
    char text[80];
    if (s.command > 32 && s.command < 127) {
        std::snprintf(text, sizeof text, _("byte %llu: escape sequence ESC %c skipped"),
                      static_cast<unsigned long long>(s.offset), s.command);
    } else {
        std::snprintf(text, sizeof text, _("byte %llu: escape sequence ESC 0x%02X skipped"),
                      static_cast<unsigned long long>(s.offset), s.command);
    }
    return text;
}

// "N" or "A,B": one or two numbers.
struct NumberPair {
    double first = 0, second = 0;
    bool pair = false;
};

std::optional<NumberPair> numberPair(const char* text, bool whole) {
    NumberPair out;
    char* end = nullptr;
    errno = 0;
    out.first = whole ? static_cast<double>(std::strtol(text, &end, 10)) : std::strtod(text, &end);
    if (end == text || errno != 0) return std::nullopt;
    if (*end == ',') {
        const char* second = end + 1;
        out.second =
            whole ? static_cast<double>(std::strtol(second, &end, 10)) : std::strtod(second, &end);
        if (end == second || errno != 0) return std::nullopt;
        out.pair = true;
    }
    if (*end != '\0' || !std::isfinite(out.first) || !std::isfinite(out.second))
        return std::nullopt;
    return out;
}

std::string sizesText(const RunLabel& label) {
    std::string text = label.framed ? "framed, size " : "plain, size ";
    for (std::size_t i = 0; i < label.sizes.size(); ++i) {
        if (i > 0) text += " or ";
        text += label.sizes[i] == 0 ? "none" : std::to_string(label.sizes[i]);
    }
    if (label.framed &&
        label.lines >
            framedBox(kartolino::labelSizes[static_cast<std::size_t>(label.sizes[0] - 1)]).lines)
        text += ", longer by the lines of a long name or street";
    return text;
}

std::string scaledWarning(const RunLabel& label, const LabelSheet& sheet) {
    return "label " + std::to_string(label.number) + " (" + sizesText(label) + ") is " +
           millimetres(label.width * pointsPerUnit) + " x " +
           millimetres(label.lines * lineHeight) + " mm, larger than the " + labelSizeText(sheet) +
           " labels of " + sheet.name() +
           ": it and every label like it is scaled down to fit; label sizes that fit unscaled: " +
           sizesThatFit(sheet);
}

std::string padded(std::string text, std::size_t width) {
    if (text.size() < width) text.resize(width, ' ');
    return text + "  ";
}

int listSheets(const Program& program, std::string_view word) {
    const SheetCatalogue catalogue(templateFolders());
    const auto sheets = catalogue.matching(word);
    if (sheets.empty()) return program.fail("no known sheet matches \"" + std::string(word) + "\"");
    for (const LabelSheet* sheet : sheets) {
        std::string line = padded(sheet->name(), 26) + padded(labelSizeText(*sheet), 18) +
                           padded(gridText(*sheet), 10) + padded(sheet->paper, 9) +
                           sheet->description;
        if (!sheet->sameAs.empty()) line += " (as " + sheet->sameAs + ")";
        line.erase(line.find_last_not_of(' ') + 1);
        std::puts(line.c_str());
    }
    return 0;
}

// The sheet by its name, rectangular labels only.
const LabelSheet& chosenSheet(const SheetCatalogue& catalogue, const std::string& name) {
    const LabelSheet* sheet = catalogue.find(name);
    if (sheet == nullptr) {
        std::string closest;
        for (const std::string& n : catalogue.closestNames(name, closestNames))
            closest += (closest.empty() ? "" : ", ") + n;
        throw ToolError(exitStatus::failed, "no sheet \"" + name + "\" is known; the closest: " +
                                                closest + " (--list-sheets WORD lists more)");
    }
    if (sheet->shape != LabelShape::rectangle) {
        throw ToolError(exitStatus::failed, sheet->name() + " has " + labelSizeText(*sheet) +
                                                " labels: addresses go on rectangular labels only");
    }
    return *sheet;
}

// The first cell from 0, of "N" or "ROW,COLUMN".
std::size_t startCell(const LabelSheet& sheet, const NumberPair& start) {
    const std::size_t cells = sheet.cells.size();
    if (!start.pair) {
        if (start.first < 1 || start.first > static_cast<double>(cells)) {
            throw ToolError(exitStatus::usage, "--start: " + sheet.name() + " has cells 1 to " +
                                                   std::to_string(cells));
        }
        return static_cast<std::size_t>(start.first) - 1;
    }
    const auto row = static_cast<std::size_t>(std::max(start.first, 0.0));
    const auto column = static_cast<std::size_t>(std::max(start.second, 0.0));
    const bool rowThere = row >= 1 && row <= sheet.rows();
    if (!rowThere || column < 1 || column > sheet.rowLength(row - 1)) {
        std::string message =
            "--start: " + sheet.name() + " has rows 1 to " + std::to_string(sheet.rows());
        if (rowThere) {
            message += ", and row " + std::to_string(row) + " columns 1 to " +
                       std::to_string(sheet.rowLength(row - 1));
        }
        throw ToolError(exitStatus::usage, message);
    }
    return sheet.rowStarts[row - 1] + column - 1;
}

}  // namespace

int main(int argc, char** argv) {
    const Program program{"kartolino-pdf", usage};
    PageLengths lengths;
    bool firstGiven = false, pageOptions = false;
    PdfLayout layout;
    std::string output;
    std::optional<std::string> sheetName;
    std::optional<NumberPair> start;
    SheetOptions sheetOptions;
    bool outlines = false, offsetGiven = false, list = false;
    const option options[] = {{"output", required_argument, nullptr, 'o'},
                              {"lines", required_argument, nullptr, 'l'},
                              {"first-lines", required_argument, nullptr, 'f'},
                              {"paper", required_argument, nullptr, 'p'},
                              {"sheet", required_argument, nullptr, 's'},
                              {"start", required_argument, nullptr, 't'},
                              {"outlines", no_argument, nullptr, 'u'},
                              {"offset", required_argument, nullptr, 'x'},
                              {"list-sheets", no_argument, nullptr, 'L'},
                              {"help", no_argument, nullptr, 'h'},
                              {"version", no_argument, nullptr, 'V'},
                              {nullptr, 0, nullptr, 0}};
    for (int c; (c = getopt_long(argc, argv, "o:h", options, nullptr)) != -1;) {
        switch (c) {
            case 'o':
                output = optarg;
                break;
            case 'l':
                lengths.otherPages = program.number(optarg, "--lines", 1, 1000);
                if (!firstGiven) lengths.firstPage = lengths.otherPages;
                pageOptions = true;
                break;
            case 'f':
                lengths.firstPage = program.number(optarg, "--first-lines", 1, 1000);
                firstGiven = pageOptions = true;
                break;
            case 'p':
                if (std::string_view(optarg) == "a4") {
                    layout.paper = Paper::a4;
                } else if (std::string_view(optarg) == "letter") {
                    layout.paper = Paper::letter;
                } else if (std::string_view(optarg) == "continuous") {
                    layout.paper = Paper::continuous;
                } else {
                    program.usageError(_("--paper takes continuous, a4 or letter"));
                }
                pageOptions = true;
                break;
            case 's':
                sheetName = optarg;
                break;
            case 't':
                start = numberPair(optarg, true);
                if (!start) program.usageError("--start takes a cell N or ROW,COLUMN");
                break;
            case 'u':
                outlines = true;
                break;
            case 'x': {
                auto offset = numberPair(optarg, false);
                if (!offset || !offset->pair || std::abs(offset->first) > furthestOffset ||
                    std::abs(offset->second) > furthestOffset) {
                    program.usageError(
                        "--offset takes X,Y in millimetres (such as 1.5,-2), "
                        "each at most 50");
                }
                sheetOptions.offsetX = offset->first * pointsPerMillimetre;
                sheetOptions.offsetY = offset->second * pointsPerMillimetre;
                offsetGiven = true;
                break;
            }
            case 'L':
                list = true;
                break;
            case 'h':
                return program.help();
            case 'V':
                return program.version();
            default:
                program.usageError("");
        }
    }
    if (argc - optind > 1) program.usageError(list ? "one word at most" : "one spool file at most");
    if (!sheetName && (start || outlines || offsetGiven))
        program.usageError("--start, --outlines and --offset go with --sheet");
    if (sheetName && pageOptions)
        program.usageError(
            "--sheet takes its paper from the sheet: no --lines, --first-lines "
            "or --paper");
    if (list && (sheetName || pageOptions || !output.empty()))
        program.usageError("--list-sheets goes alone");

    try {
        if (list) return listSheets(program, optind < argc ? argv[optind] : "");
        // The chosen sheet alone: the others of the catalogue go before the printing.
        std::optional<LabelSheet> chosen;
        if (sheetName) chosen = chosenSheet(SheetCatalogue(templateFolders()), *sheetName);
        const LabelSheet* sheet = chosen ? &*chosen : nullptr;
        if (sheet != nullptr) {
            sheetOptions.firstCell = start ? startCell(*sheet, *start) : 0;
            sheetOptions.outlines = outlines;
        }

        const std::string spool = optind < argc ? argv[optind] : "-";
        int input = STDIN_FILENO;
        if (spool != "-") {
            input = ::open(spool.c_str(), O_RDONLY | O_CLOEXEC);
            if (input < 0) return program.fail(spool + ": " + std::strerror(errno));
        } else if (outlines && ::isatty(STDIN_FILENO)) {
            input = -1;  // a test print of the empty sheet
        }
        if (output.empty() && ::isatty(STDOUT_FILENO)) {
            return program.fail("standard output is a terminal: give -o FILE.pdf or a pipe");
        }
        layout.title = spool == "-" ? "KARTOLINO" : "KARTOLINO: " + spool;

        ToolOutput out(output);  // standard output when no name
        if (!out.open()) return program.fail(out.error());
        auto write = [&](std::string_view bytes) { return out.write(bytes); };
        try {
            if (sheet != nullptr) {
                SheetSummary summary = spoolToSheets(
                    input, *sheet, sheetOptions, layout.title, write,
                    [&](const RunLabel& label) { program.warn(scaledWarning(label, *sheet)); });
                if (summary.cutOff) {
                    program.warn("the input ends inside label " +
                                 std::to_string(summary.labels + 1) + ", which is left out");
                }
                if (summary.sheets == 0) {
                    out.discard();
                    return program.fail(summary.bytesRead == 0
                                            ? "the input is empty: no PDF written"
                                            : "no whole label in the input: no PDF written");
                }
            } else {
                std::uint64_t warned = 0;
                SpoolSummary summary =
                    spoolToPdf(input, lengths, layout, write, [&](const SkippedSequence& s) {
                        if (++warned <= firstWarnings) program.warn(describe(s));
                    });
                if (warned > firstWarnings) {
                    program.warn(std::to_string(warned - firstWarnings) +
                                 " more unknown escape sequences skipped");
                }
                if (summary.pages == 0) {
                    out.discard();
                    return program.fail(summary.bytesRead == 0
                                            ? "the input is empty: no PDF written"
                                            : "nothing printable in the input: no PDF written");
                }
            }
            if (!out.commit()) return program.fail(out.error());
        } catch (const NotALabelRun& e) {
            out.discard();
            return program.fail(std::string("the input is not a label run: ") + e.what() +
                                ". --sheet takes the labels that KARTOLINO prints");
        } catch (const std::exception& e) {
            out.discard();
            // A failed write of the PDF is told with what the output said.
            return program.fail(out.error().empty() ? e.what() : out.error());
        }
    } catch (const ToolError& e) {
        return program.fail(e.what(), e.status);
    } catch (const std::exception& e) {
        return program.fail(e.what());
    }
    return 0;
}
