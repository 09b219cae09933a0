#pragma once
// Runs a headless script: one step per line, run in order between frames.
//   wait SECONDS | frames N | press OBJECT_NAME | call TYPE.OPERATION [ARG] | key back
//   type TEXT | screenshot FILE.png
// Blank lines and lines starting with '#' are skipped. ARG and TEXT are the rest of the line.
#include <string>

namespace qelt {

class Harness;
struct HarnessOptions;

// Runs every step; returns false (with a message in `error`) on a malformed line.
bool runScript(Harness& harness, const std::string& scriptText, std::string& error);
// Checks a script without running it.
bool checkScript(const std::string& scriptText, std::string& error);
// Reads and checks a script file; false with the reason in `error`.
bool readScriptFile(const std::string& path, std::string& scriptText, std::string& error);

// What the headless commands check before the app starts: the script at `scriptPath` (none when
// empty) read into `scriptText`, and the storage folder (the default when empty) made ready in `ho`.
// kExitOk, or the exit status after saying why on stderr under `command` ("qelt run").
int prepareHeadless(const char* command, const std::string& scriptPath, const std::string& storage,
                    std::string& scriptText, HarnessOptions& ho);
// Starts the app at its splash, runs the script, then `frames` frames. kExitOk, or kExitBrokenScene
// after saying why when the splash scene is broken.
int startAndRunScript(const char* command, Harness& h, const std::string& scriptText, int frames);

}  // namespace qelt
