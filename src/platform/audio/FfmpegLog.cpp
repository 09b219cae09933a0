#include "platform/audio/FfmpegLog.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/engine/Log.h"

extern "C" {
#include <libavutil/log.h>
}

namespace qelt {
namespace {

struct FfmpegLogState {
    std::mutex mutex;
    // A message may arrive in pieces; it is written once its line ends.
    std::string partial;
    std::string last;
    int repeats = 0;
};

FfmpegLogState& logState() {
    static FfmpegLogState s;
    return s;
}

std::string componentOf(void* object) {
    if (!object) return "ffmpeg";
    const AVClass* c = *static_cast<AVClass**>(object);
    return c && c->item_name ? c->item_name(object) : "ffmpeg";
}

void flushRepeats(FfmpegLogState& s) {
    if (s.repeats > 0)
        Log::write(LogLevel::Debug, s.last + " (repeated " + std::to_string(s.repeats) + " times)");
    s.repeats = 0;
}

void onFfmpegLine(void* object, int level, const char* format, va_list args) {
    if (level > av_log_get_level()) return;
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    auto& s = logState();
    std::lock_guard lock(s.mutex);
    s.partial += text;
    if (s.partial.empty() || s.partial.back() != '\n') return;
    s.partial.pop_back();
    // Without the object's address, so that two runs log the same lines.
    std::string line = "ffmpeg: " + componentOf(object) + ": " + s.partial;
    s.partial.clear();
    if (line == s.last) {
        ++s.repeats;
        return;
    }
    flushRepeats(s);
    s.last = line;
    Log::write(LogLevel::Debug, line);
}

}  // namespace

void routeFfmpegLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Warnings and errors; libx264's statistics and the demuxers' chatter are info and below.
        av_log_set_level(AV_LOG_WARNING);
        av_log_set_callback(onFfmpegLine);
    });
}

}  // namespace qelt
