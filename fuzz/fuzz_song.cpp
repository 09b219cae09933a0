// Song decoding: a file picked as a song, opened and decoded by FFmpeg to the mixer's format.
#include <cstddef>
#include <cstdint>

extern "C" {
#include <libavutil/log.h>
}

#include "FuzzInput.h"
#include "platform/audio/AudioDecoder.h"
#include "platform/engine/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qelt::Log::setEcho(nullptr);
    av_log_set_level(AV_LOG_QUIET);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The extension only names the file: FFmpeg probes the contents.
    std::string path = qelt::fuzz::writeInput(data, size, "input.mp3");
    qelt::AudioDecoder decoder(path);
    if (decoder.open()) {
        // A minute of output at most: a tiny input that claims hours would only spend time.
        int64_t frames = 0;
        volatile float last = 0;
        while (frames < 48000 * 60 && decoder.decodeNext([&](const float* interleaved, int n) {
            frames += n;
            if (n > 0) last = interleaved[2 * n - 1];
        })) {
        }
    }
    qelt::Log::clear();
    return 0;
}
