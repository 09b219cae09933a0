#pragma once
// The built `qelt` run as a user runs it from a shell. For test targets that define QELT_BINARY.
#include <string>

#include "support/ShellCommand.h"

namespace qelt::test {

// The shell words that start the built `qelt` with `args`.
inline std::string qeltCommand(const std::string& args) {
    return std::string("\"") + QELT_BINARY + "\" " + args;
}

// Runs the built `qelt` with `args`, its standard error joined to its output. `env` goes in front,
// as shell variable assignments.
inline CommandResult runQelt(const std::string& args, const std::string& env = {}) {
    return runShell(env + qeltCommand(args) + " 2>&1");
}

// The last line of `text`, without its line end: where `qelt render` prints the video's path.
inline std::string lastLine(std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    const size_t nl = text.rfind('\n');
    return nl == std::string::npos ? text : text.substr(nl + 1);
}

}  // namespace qelt::test
