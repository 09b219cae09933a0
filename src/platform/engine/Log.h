#pragma once
// The engine's log: every line is kept for tests and echoed to one stream (stderr by default).
// Thread-safe: decoders, the audio thread and the encoder may write.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace qelt {

enum class LogLevel { Debug, Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
  public:
    // Write one line at a level. The text is written as it stands (no prefix) so that log lines
    // the app quotes can be matched exactly.
    static void write(LogLevel level, std::string_view text);
    static void info(std::string_view text) { write(LogLevel::Info, text); }
    static void warning(std::string_view text) { write(LogLevel::Warning, text); }
    static void error(std::string_view text) { write(LogLevel::Error, text); }

    // Where lines are echoed; nullptr echoes nowhere. Default: stderr.
    static void setEcho(std::FILE* stream);
    // Lowest level echoed (all levels are always captured).
    static void setEchoLevel(LogLevel level);

    // Every line written since the last clear, in order.
    static std::vector<LogLine> lines();
    static std::vector<std::string> texts();
    static void clear();
    // True when some line contains `fragment`.
    static bool contains(std::string_view fragment);
};

}  // namespace qelt
