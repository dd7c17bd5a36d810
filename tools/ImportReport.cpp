#include "tools/ImportReport.h"

#include <algorithm>

#include "tools/ShownValue.h"
#include "tools/Translation.h"

namespace kartolino::tools {

namespace {

// The fields as a dry run names them, in the order of the record layout.
constexpr const char* fieldLabels[fieldCount] = {
    N_("first name"), N_("last name"), N_("street"),   N_("post code"), N_("city"),     N_("phone"),
    N_("telex"),      N_("fax"),       N_("remark 1"), N_("remark 2"),  N_("remark 3"),
};

std::size_t characters(std::string_view utf8) noexcept {
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// `text` followed by blanks up to `width` characters.
std::string padded(std::string_view text, std::size_t width) {
    return std::string(text) + std::string(width - std::min(width, characters(text)), ' ');
}

long long count(std::int64_t n) noexcept {
    return static_cast<long long>(n);
}
unsigned long plural(std::int64_t n) noexcept {
    return static_cast<unsigned long>(n);
}

// A column by its heading, one without a heading by its number.
std::string nameOf(const ImportSource& s) {
    if (s.name.empty()) return formatted(_("column %zu"), s.column);
    return shownValue(s.name);
}

std::string names(const std::vector<ImportSource>& sources, bool withWhy) {
    std::string out;
    for (const ImportSource& s : sources) {
        if (!out.empty()) out += ", ";
        out += nameOf(s);
        if (withWhy && !s.what.empty()) out += " (" + s.what + ")";
    }
    return out;
}

// "column 3 "Home Street"", "ADR".
std::string source(const ImportSource& s) {
    if (s.column == 0) return shownValue(s.name);
    return formatted(_("column %zu"), s.column) + " \"" + shownValue(s.name) + "\"";
}

// What the fitting did, where it did anything but store: one message, or none.
std::string fittingLine(const ImportSummary& s) {
    std::vector<std::string> parts;
    if (s.skipped > 0) {
        parts.push_back(
            formatted(s.format == ExchangeFormat::vcard
                          ? P_("%lld card skipped: nothing to store",
                               "%lld cards skipped: nothing to store", plural(s.skipped))
                          : P_("%lld row skipped: nothing to store",
                               "%lld rows skipped: nothing to store", plural(s.skipped)),
                      count(s.skipped)));
    }
    if (s.moved > 0) {
        parts.push_back(formatted(P_("%lld value moved into a remark",
                                     "%lld values moved into the remarks", plural(s.moved)),
                                  count(s.moved)));
    }
    if (s.cut > 0) {
        parts.push_back(
            formatted(P_("%lld value cut", "%lld values cut", plural(s.cut)), count(s.cut)));
    }
    if (s.leftOutValues > 0) {
        parts.push_back(
            formatted(P_("%lld value left out", "%lld values left out", plural(s.leftOutValues)),
                      count(s.leftOutValues)));
    }
    if (s.postCodesInCity > 0) {
        parts.push_back(formatted(P_("%lld post code of more than 4 characters written before "
                                     "the city",
                                     "%lld post codes of more than 4 characters written before "
                                     "the city",
                                     plural(s.postCodesInCity)),
                                  count(s.postCodesInCity)));
    }
    std::string line;
    for (const std::string& part : parts) line += (line.empty() ? "" : "; ") + part;
    return line;
}

std::string resultLine(const ImportSummary& s, std::string_view fileName,
                       std::string_view inputName, bool dryRun) {
    const std::string file(fileName);
    const std::string input = inputName.empty() ? _("standard input") : std::string(inputName);
    if (dryRun && !s.refusal.empty()) {
        return formatted(_("the import would be refused: nothing would be appended to %s"),
                         file.c_str());
    }
    if (s.appended == 0) {
        return formatted(dryRun ? _("no addresses in %s: a dry run, %s would stay as it is")
                                : _("no addresses in %s: %s is unchanged"),
                         input.c_str(), file.c_str());
    }
    const std::string name = file + (s.created ? _(" (new)") : "");
    const long long first = count(s.recordsBefore + 1), last = count(s.recordsBefore + s.appended);
    if (s.appended == 1) {
        return formatted(dryRun ? _("one address would be appended to %s, record %lld")
                                : _("one address appended to %s, record %lld"),
                         name.c_str(), first);
    }
    return formatted(
        dryRun
            ? P_("%lld address would be appended to %s, records %lld to %lld",
                 "%lld addresses would be appended to %s, records %lld to %lld", plural(s.appended))
            : P_("%lld address appended to %s, records %lld to %lld",
                 "%lld addresses appended to %s, records %lld to %lld", plural(s.appended)),
        count(s.appended), name.c_str(), first, last);
}

bool isCsv(const ImportSummary& s) noexcept {
    return s.format == ExchangeFormat::csv;
}

}  // namespace

std::vector<std::string> summaryLines(const ImportSummary& summary, std::string_view fileName,
                                      std::string_view inputName) {
    std::vector<std::string> lines;
    if (!summary.layout.empty()) {
        lines.push_back(
            formatted(isCsv(summary) ? _("%s: columns used: %s") : _("%s: properties used: %s"),
                      summary.layout.c_str(), names(summary.used, false).c_str()));
    }
    if (!summary.leftOut.empty()) {
        lines.push_back(
            formatted(isCsv(summary) ? _("columns left out: %s") : _("properties left out: %s"),
                      names(summary.leftOut, true).c_str()));
    }
    if (std::string fitting = fittingLine(summary); !fitting.empty())
        lines.push_back(std::move(fitting));
    lines.push_back(resultLine(summary, fileName, inputName, false));
    return lines;
}

std::string dryRunText(const ImportSummary& summary, std::string_view fileName,
                       std::string_view inputName) {
    std::string out;
    if (!summary.layout.empty()) {
        out += formatted(isCsv(summary) ? _("%s: the columns and what they give")
                                        : _("%s: the properties and what they give"),
                         summary.layout.c_str()) +
               "\n";
    }
    std::size_t width = 0;
    for (const auto* sources : {&summary.used, &summary.leftOut})
        for (const ImportSource& s : *sources) width = std::max(width, characters(source(s)));
    for (const ImportSource& s : summary.used)
        out += "  " + padded(source(s), width) + "  " + s.what + "\n";
    if (!summary.leftOut.empty()) {
        out += std::string(_("left out:")) + "\n";
        for (const ImportSource& s : summary.leftOut) {
            out += "  " + (s.what.empty() ? source(s) : padded(source(s), width) + "  " + s.what) +
                   "\n";
        }
    }
    if (!summary.firstAddresses.empty()) {
        out += formatted(P_("The first address as it would be stored:",
                            "The first %zu addresses as they would be stored:",
                            summary.firstAddresses.size()),
                         summary.firstAddresses.size()) +
               "\n";
        std::size_t labelWidth = 0;
        for (const char* label : fieldLabels)
            labelWidth = std::max(labelWidth, characters(_(label)));
        long long number = count(summary.recordsBefore);
        for (const AddressText& address : summary.firstAddresses) {
            std::string head = formatted(_("record %lld"), ++number);
            out += "  " + head + "\n";
            for (std::size_t f = 0; f < fieldCount; ++f) {
                if (address[f].empty()) continue;
                out += "    " + padded(_(fieldLabels[f]), labelWidth) + "  " + address[f] + "\n";
            }
        }
    }
    if (std::string fitting = fittingLine(summary); !fitting.empty()) out += fitting + "\n";
    out += resultLine(summary, fileName, inputName, true) + "\n";
    return out;
}

}  // namespace kartolino::tools
