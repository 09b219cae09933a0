#pragma once
// The `qelt` command line: the window app, `run --headless`, `render`, `screenshot`.
namespace qelt {

// Parses the arguments, runs the command and returns the process exit status.
int runCommandLine(int argc, char** argv);

}  // namespace qelt
