// Runs the built tools, and the PDF programs that look at their output, as a user would: with
// arguments, standard input, and what they write and exit with.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kartolino::test {

struct ToolRun {
    int status = -1;  // the exit status, or -1 when it did not exit
    std::string out, err;
};

inline std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The environment of a tool that the tests run: the test's own, in no language but English
// (LC_ALL=C.UTF-8, no LANGUAGE, LC_MESSAGES or LANG), then `changes`: "NAME=value" sets a
// variable, "NAME" alone takes it away.
inline std::vector<std::string> toolEnvironment(const std::vector<std::string>& changes) {
    std::vector<std::string> environment;
    auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    auto change = [&](const std::string& entry) {
        const std::string name = nameOf(entry);
        std::erase_if(environment, [&](const std::string& e) { return nameOf(e) == name; });
        if (entry.find('=') != std::string::npos) environment.push_back(entry);
    };
    for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
    for (const char* language : {"LANGUAGE", "LC_MESSAGES", "LANG"}) change(language);
    change("LC_ALL=C.UTF-8");
    for (const std::string& entry : changes) change(entry);
    return environment;
}

// Runs `program` in the folder `folder` with `input` on its standard input, in the environment
// that toolEnvironment(`environment`) gives.
inline ToolRun runTool(const std::string& program, const std::vector<std::string>& arguments,
                       const std::filesystem::path& folder, const std::string& input = "",
                       const std::vector<std::string>& environment = {}) {
    const std::filesystem::path scratch = folder / ".run";
    std::filesystem::create_directories(scratch);
    std::ofstream(scratch / "in", std::ios::binary) << input;
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables = toolEnvironment(environment);
    std::vector<char*> envp;
    for (std::string& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        auto redirect = [&](const char* name, int flags, int target) {
            int fd = ::open((scratch / name).c_str(), flags, 0600);
            if (fd < 0 || ::dup2(fd, target) < 0) ::_exit(126);
            ::close(fd);
        };
        redirect("in", O_RDONLY, STDIN_FILENO);
        redirect("out", O_WRONLY | O_CREAT | O_TRUNC, STDOUT_FILENO);
        redirect("err", O_WRONLY | O_CREAT | O_TRUNC, STDERR_FILENO);
        if (::chdir(folder.c_str()) != 0) ::_exit(126);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ToolRun run;
    int status = 0;
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    run.out = fileText(scratch / "out");
    run.err = fileText(scratch / "err");
    std::filesystem::remove_all(scratch);
    return run;
}

// What a shell command writes to its standard output; `ok` tells whether it exited with 0.
inline std::string commandOutput(const std::string& command, bool* ok = nullptr) {
    std::string out;
    if (FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
        int status = ::pclose(pipe);
        if (ok) *ok = status == 0;
    } else if (ok) {
        *ok = false;
    }
    return out;
}

inline bool hasCommand(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace kartolino::test
