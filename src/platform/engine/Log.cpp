/*
 * Stores each line in memory until clear and echoes those at or above a level. One mutex guards
 * the lines and both echo settings, and readers get copies, so later writes do not change a list
 * already returned.
 */
#include "platform/engine/Log.h"

#include <mutex>

namespace qelt {
namespace {

struct LogState {
    std::mutex mutex;
    std::vector<LogLine> lines;
    std::FILE* echo = stderr;
    LogLevel echoLevel = LogLevel::Info;
};

// Built on first use, so code run during static initialization can already log.
LogState& state() {
    static LogState s;
    return s;
}

}  // namespace

void Log::write(LogLevel level, std::string_view text) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.lines.push_back({level, std::string(text)});
    // Echoing under the lock keeps a line and its newline together when several threads write.
    if (s.echo && level >= s.echoLevel) {
        std::fwrite(text.data(), 1, text.size(), s.echo);
        std::fputc('\n', s.echo);
        std::fflush(s.echo);
    }
}

void Log::setEcho(std::FILE* stream) {
    std::lock_guard lock(state().mutex);
    state().echo = stream;
}

void Log::setEchoLevel(LogLevel level) {
    std::lock_guard lock(state().mutex);
    state().echoLevel = level;
}

std::vector<LogLine> Log::lines() {
    std::lock_guard lock(state().mutex);
    return state().lines;
}

// Reads the lines directly, since calling lines() would lock the non-recursive mutex twice.
std::vector<std::string> Log::texts() {
    std::lock_guard lock(state().mutex);
    std::vector<std::string> out;
    out.reserve(state().lines.size());
    for (auto& l : state().lines) out.push_back(l.text);
    return out;
}

void Log::clear() {
    std::lock_guard lock(state().mutex);
    state().lines.clear();
}

bool Log::contains(std::string_view fragment) {
    std::lock_guard lock(state().mutex);
    for (auto& l : state().lines)
        if (l.text.find(fragment) != std::string::npos) return true;
    return false;
}

}  // namespace qelt
