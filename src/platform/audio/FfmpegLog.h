#pragma once
// FFmpeg's own messages ("Failed to read frame size") go into the engine's log at debug level, as
// "ffmpeg: <component>: <message>", so they are kept for diagnosis but never reach the terminal.
// Repeats of one message are folded into a count. Every user of FFmpeg calls this before its first
// library call; only the first call does anything.
namespace qelt {

void routeFfmpegLog();

}  // namespace qelt
