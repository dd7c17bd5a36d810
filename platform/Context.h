// What a screen reaches the machine through: built once by main() with the real parts, and by
// a test with headless ones.
#pragma once

namespace kartolino {

class Console;
class Files;
class Printer;
class Shell;

struct Context {
    Console& console;
    Files& files;
    Printer& printer;
    Shell& shell;
};

}  // namespace kartolino
