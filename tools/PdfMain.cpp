// kartolino-pdf [SPOOL] [-o FILE.pdf] [--lines N] [--first-lines N] [--paper a4|letter]
// kartolino-pdf [SPOOL] --sheet "BRAND PART" [--start N|ROW,COLUMN] [--outlines] [--offset X,Y]
// kartolino-pdf --list-sheets [WORD]
// The program's printer bytes (a spool file or standard input) as a PDF: pages of continuous
// paper, or a label run's labels on sheets of labels.
#include <fcntl.h>
#include <getopt.h>
#include <unistd.h>

#include <algorithm>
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
constexpr const char* emptyInput = N_("the input is empty: no PDF written");

std::string describe(const SkippedSequence& s) {
    const auto offset = static_cast<unsigned long long>(s.offset);
    if (s.command > 32 && s.command < 127)
        return formatted(_("byte %llu: escape sequence ESC %c skipped"), offset, s.command);
    return formatted(_("byte %llu: escape sequence ESC 0x%02X skipped"), offset,
                     static_cast<unsigned>(s.command));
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
    std::string sizes;
    for (int size : label.sizes) {
        const std::string one = size == 0 ? _("none") : std::to_string(size);
        sizes = sizes.empty() ? one : formatted(_("%s or %s"), sizes.c_str(), one.c_str());
    }
    if (!label.framed) return formatted(_("plain, size %s"), sizes.c_str());
    if (label.lines >
        framedBox(kartolino::labelSizes[static_cast<std::size_t>(label.sizes[0] - 1)]).lines)
        return formatted(_("framed, size %s, longer by the lines of a long name or street"),
                         sizes.c_str());
    return formatted(_("framed, size %s"), sizes.c_str());
}

std::string scaledWarning(const RunLabel& label, const LabelSheet& sheet) {
    return formatted(_("label %llu (%s) is %s x %s mm, larger than the %s labels of %s: it and "
                       "every label like it is scaled down to fit; label sizes that fit "
                       "unscaled: %s"),
                     static_cast<unsigned long long>(label.number), sizesText(label).c_str(),
                     millimetres(label.width * pointsPerUnit).c_str(),
                     millimetres(label.lines * lineHeight).c_str(), labelSizeText(sheet).c_str(),
                     sheet.name().c_str(), sizesThatFit(sheet).c_str());
}

// The text and blanks to `width` characters (UTF-8: a character's continuation bytes take no
// column), then two blanks.
std::string padded(std::string text, std::size_t width) {
    const auto columns =
        static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
            return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        }));
    if (columns < width) text.append(width - columns, ' ');
    return text + "  ";
}

int listSheets(const Program& program, std::string_view word) {
    const SheetCatalogue catalogue(templateFolders());
    const auto sheets = catalogue.matching(word);
    if (sheets.empty()) {
        return program.fail(formatted(_("no known sheet matches \"%.*s\""),
                                      static_cast<int>(word.size()), word.data()));
    }
    for (const LabelSheet* sheet : sheets) {
        std::string line = padded(sheet->name(), 26) + padded(labelSizeText(*sheet), 18) +
                           padded(gridText(*sheet), 10) + padded(sheet->paper, 9) +
                           sheet->description;
        if (!sheet->sameAs.empty()) line += formatted(_(" (as %s)"), sheet->sameAs.c_str());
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
        throw ToolError(exitStatus::failed,
                        formatted(_("no sheet \"%s\" is known; the closest: %s (--list-sheets "
                                    "WORD lists more)"),
                                  name.c_str(), closest.c_str()));
    }
    if (sheet->shape != LabelShape::rectangle) {
        throw ToolError(exitStatus::failed,
                        formatted(_("%s has %s labels: addresses go on rectangular labels only"),
                                  sheet->name().c_str(), labelSizeText(*sheet).c_str()));
    }
    return *sheet;
}

// The first cell from 0, of "N" or "ROW,COLUMN".
std::size_t startCell(const LabelSheet& sheet, const NumberPair& start) {
    const std::size_t cells = sheet.cells.size();
    if (!start.pair) {
        if (start.first < 1 || start.first > static_cast<double>(cells)) {
            throw ToolError(exitStatus::usage, formatted(_("--start: %s has cells 1 to %zu"),
                                                         sheet.name().c_str(), cells));
        }
        return static_cast<std::size_t>(start.first) - 1;
    }
    const auto row = static_cast<std::size_t>(std::max(start.first, 0.0));
    const auto column = static_cast<std::size_t>(std::max(start.second, 0.0));
    const bool rowThere = row >= 1 && row <= sheet.rows();
    if (!rowThere || column < 1 || column > sheet.rowLength(row - 1)) {
        throw ToolError(
            exitStatus::usage,
            rowThere ? formatted(_("--start: %s has rows 1 to %zu, and row %zu columns 1 to %zu"),
                                 sheet.name().c_str(), sheet.rows(), row, sheet.rowLength(row - 1))
                     : formatted(_("--start: %s has rows 1 to %zu"), sheet.name().c_str(),
                                 sheet.rows()));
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
                if (!start) program.usageError(_("--start takes a cell N or ROW,COLUMN"));
                break;
            case 'u':
                outlines = true;
                break;
            case 'x': {
                auto offset = numberPair(optarg, false);
                if (!offset || !offset->pair || std::abs(offset->first) > furthestOffset ||
                    std::abs(offset->second) > furthestOffset) {
                    program.usageError(
                        formatted(_("--offset takes X,Y in millimetres (such as 1.5,-2), each at "
                                    "most %g"),
                                  furthestOffset));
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
    if (argc - optind > 1)
        program.usageError(list ? _("one word at most") : _("one spool file at most"));
    if (!sheetName && (start || outlines || offsetGiven))
        program.usageError(_("--start, --outlines and --offset go with --sheet"));
    if (sheetName && pageOptions)
        program.usageError(
            _("--sheet takes its paper from the sheet: no --lines, --first-lines or --paper"));
    if (list && (sheetName || pageOptions || !output.empty()))
        program.usageError(_("--list-sheets goes alone"));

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
            return program.fail(_("standard output is a terminal: give -o FILE.pdf or a pipe"));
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
                    program.warn(formatted(_("the input ends inside label %llu, which is left out"),
                                           static_cast<unsigned long long>(summary.labels + 1)));
                }
                if (summary.sheets == 0) {
                    out.discard();
                    return program.fail(summary.bytesRead == 0
                                            ? _(emptyInput)
                                            : _("no whole label in the input: no PDF written"));
                }
            } else {
                std::uint64_t warned = 0;
                SpoolSummary summary =
                    spoolToPdf(input, lengths, layout, write, [&](const SkippedSequence& s) {
                        if (++warned <= firstWarnings) program.warn(describe(s));
                    });
                if (warned > firstWarnings) {
                    const std::uint64_t more = warned - firstWarnings;
                    program.warn(formatted(P_("%llu more unknown escape sequence skipped",
                                              "%llu more unknown escape sequences skipped", more),
                                           static_cast<unsigned long long>(more)));
                }
                if (summary.pages == 0) {
                    out.discard();
                    return program.fail(summary.bytesRead == 0
                                            ? _(emptyInput)
                                            : _("nothing printable in the input: no PDF written"));
                }
            }
            if (!out.commit()) return program.fail(out.error());
        } catch (const NotALabelRun& e) {
            out.discard();
            return program.fail(formatted(_("the input is not a label run: %s. --sheet takes the "
                                            "labels that KARTOLINO prints"),
                                          e.what()));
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
