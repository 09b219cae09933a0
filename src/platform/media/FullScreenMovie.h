#pragma once
// The platform's full-screen movie player: the video over the whole screen on black, its aspect kept,
// with play/pause, a seek bar, elapsed and total time and a close control, its sound through the audio
// engine. It sits on an overlay canvas of its own (never recorded) until it is closed or the video ends
// and is closed. The app carries on underneath, as on the phone.
//   FullScreenMovie::play("/storage/Corvatel_qelt/recording_....mp4");
#include <string>

namespace qelt {

class MoviePlayerPanel;

class FullScreenMovie {
  public:
    // Opens the player on `path` (a file path or "file://" address) and starts it; a video already
    // showing is closed first. A file that cannot be read is logged and the player shows black.
    static void play(const std::string& path);
    static bool isShowing();
    // The open player's panel, nullptr when none.
    static MoviePlayerPanel* panel();
    static void close();
};

}  // namespace qelt
