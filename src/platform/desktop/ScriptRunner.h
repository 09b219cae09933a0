#pragma once
// Runs a headless script: one step per line, run in order between frames.
//   wait SECONDS | frames N | press OBJECT_NAME | call TYPE.OPERATION [ARG] | key back
//   type TEXT | screenshot FILE.png
// Blank lines and lines starting with '#' are skipped. ARG and TEXT are the rest of the line.
#include <string>

namespace qelt {

class Harness;

// Runs every step; returns false (with a message in `error`) on a malformed line.
bool runScript(Harness& harness, const std::string& scriptText, std::string& error);
// Checks a script without running it.
bool checkScript(const std::string& scriptText, std::string& error);
// Reads and checks a script file; false with the reason in `error`.
bool readScriptFile(const std::string& path, std::string& scriptText, std::string& error);

}  // namespace qelt
