#pragma once
// Running a command line from a test through the shell: ffmpeg and ffprobe, or the built app.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace qelt::test {

struct CommandResult {
    int status = -1;  // the exit status; -1 when the command could not start or did not exit
    std::string out;  // what it wrote to its standard output
};

// Runs `command` through the shell and waits for it.
inline CommandResult runShell(const std::string& command) {
    CommandResult r;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    std::array<char, 4096> buf;
    while (size_t n = fread(buf.data(), 1, buf.size(), pipe)) r.out.append(buf.data(), n);
    const int raw = pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

// What `command` wrote to its standard output.
inline std::string commandOutput(const std::string& command) {
    return runShell(command).out;
}

}  // namespace qelt::test
