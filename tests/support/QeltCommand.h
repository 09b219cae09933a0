#pragma once
// The built `qelt` run as a user runs it from a shell. For test targets that define QELT_BINARY.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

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

// The words in front of a command that take away root's right to read any file (its bounding set
// loses the read overrides), so a file's mode denies it as it denies a user; none for a user.
inline std::vector<std::string> withoutReadOverride() {
    if (::geteuid() != 0) return {};
    return {"setpriv", "--bounding-set", "-dac_override,-dac_read_search"};
}

// `withoutReadOverride()` as shell words, with a space after them.
inline std::string withoutReadOverrideShell() {
    std::string words;
    for (const auto& w : withoutReadOverride()) words += w + " ";
    return words;
}

// Takes every right to `file` away; true when a command started behind `withoutReadOverride()` then
// cannot read it (false where the words cannot run, e.g. a container that may not drop them).
inline bool lockAway(const std::filesystem::path& file) {
    std::filesystem::permissions(file, std::filesystem::perms::none);
    const std::string drop = withoutReadOverrideShell();
    return runShell(drop + "true").status == 0 &&
           runShell(drop + "head -c1 '" + file.string() + "' >/dev/null 2>&1").status != 0;
}

}  // namespace qelt::test
