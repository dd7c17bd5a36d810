// Builds the real platform parts and runs the program in the current directory.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string_view>
#include <vector>

#include "app/CommandLine.h"
#include "app/StartUp.h"
#include "platform/Console.h"
#include "platform/CursesTerminal.h"
#include "platform/Failure.h"
#include "platform/Files.h"
#include "platform/Printer.h"
#include "platform/PtyShell.h"

int main(int argc, char* argv[]) {
    using namespace kartolino;
    std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (auto answer = answerCommandLine(arguments, KARTOLINO_VERSION)) {
        std::fputs(answer->out.c_str(), stdout);
        std::fputs(answer->err.c_str(), stderr);
        // A help text that could not be written (a full disk) is no success.
        if (std::fflush(stdout) != 0 && answer->status == 0) return 1;
        return answer->status;
    }
    std::setlocale(LC_ALL, "");
    int status = 0;
    std::string message;
    try {
        Files files(".");
        Printer printer(
            [&files] { return openPrinterPort(std::getenv("KARTOLINO_PRINTER"), files); });
        PtyShell shell;
        CursesTerminal terminal;  // restored when it goes out of scope, however that happens
        Console console(terminal);
        Context context{console, files, printer, shell};
        startProgram(context);
    } catch (const ProgramExit& exit) {
        status = exit.status;
        message = exit.message;
    } catch (const Failure& failure) {
        status = 1;
        message = "KARTOLINO: Fehler " + std::to_string(failure.number());
    } catch (const std::exception& error) {
        status = 1;
        message = std::string("KARTOLINO: ") + error.what();
    }
    if (!message.empty()) std::fprintf(stderr, "%s\n", message.c_str());
    return status;
}
