#include "app/CommandLine.h"

#include <algorithm>

namespace kartolino {

namespace {

constexpr std::string_view helpOption = "--help";
constexpr std::string_view versionOption = "--version";

constexpr std::string_view usage =
    "Aufruf: kartolino [--help | --version]\n"
    "\n"
    "KARTOLINO, die Adressverwaltung für die Textkonsole (80 × 25 Zeichen).\n"
    "Ohne Argumente gestartet arbeitet das Programm mit den Adressdateien (*.ETT)\n"
    "des aktuellen Ordners.\n"
    "\n"
    "Einstellungen (Umgebungsvariablen):\n"
    "  KARTOLINO_PRINTER  Drucker: ein Gerät, eine Datei oder |Befehl\n"
    "                     (ohne: die Datei LPT1.PRN im aktuellen Ordner)\n"
    "  KARTOLINO_DRIVE_A  Laufwerk A zum Formatieren: Abbilddatei oder Diskettengerät\n"
    "                     (ohne: die Datei A.IMG im aktuellen Ordner)\n"
    "  COMSPEC            Befehlsinterpreter für Verzeichnis und Format (ohne: /bin/sh)\n"
    "\n"
    "  --help     diese Hilfe zeigen\n"
    "  --version  Name, Version und Lizenz zeigen\n"
    "\n"
    "Tasten, Dateien und alles Weitere: man kartolino\n";

// Below the name and version, as GNU programs print it.
constexpr std::string_view licence =
    "Copyright (C) 2026 KARTOLINO-Team\n"
    "Lizenz GPLv3+: GNU GPL Version 3 oder neuer <https://gnu.org/licenses/gpl.html>\n"
    "Dies ist freie Software; es gibt KEINE GARANTIE, soweit gesetzlich zulässig.\n";

}  // namespace

std::optional<CommandLineAnswer> answerCommandLine(std::span<const std::string_view> arguments,
                                                   std::string_view version) {
    if (arguments.empty()) return std::nullopt;
    auto isOption = [](std::string_view a) { return a == helpOption || a == versionOption; };
    if (auto unknown = std::ranges::find_if_not(arguments, isOption); unknown != arguments.end()) {
        std::string reason = "kartolino: unbekanntes Argument »" + std::string(*unknown) + "«\n\n";
        return CommandLineAnswer{{}, reason + std::string(usage), badCallStatus};
    }
    if (arguments.front() == versionOption) {
        return CommandLineAnswer{
            "KARTOLINO " + std::string(version) + "\n" + std::string(licence), {}, 0};
    }
    return CommandLineAnswer{std::string(usage), {}, 0};
}

}  // namespace kartolino
