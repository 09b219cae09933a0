// The frames an export hands libx264, for the export benchmark's encode-alone reference:
//   export_frames FRAMES.yuv render SONG [render options...]
// runs `qelt render` with the options given, in this process, and writes every picture the recorder
// sends its encoder (repeats included) to FRAMES.yuv as raw yuv420p, so that libx264 alone can be
// timed on exactly what the export encodes. The frames decoded from the finished video would be
// smoother than these (the encoder's losses smooth them) and easier to encode.
#include <cstdio>
#include <memory>

#include "platform/desktop/CommandLine.h"
#include "platform/media/Mp4Recorder.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FRAMES.yuv render SONG [options...]\n", argv[0]);
        return 2;
    }
    const char* const path = argv[1];
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(path, "wb"), &std::fclose);
    if (!out) return std::perror(path), 1;
    bool written = true;
    qelt::Mp4Recorder::setPictureTap(
        [&](const uint8_t* const planes[3], const int strides[3], int width, int height) {
            for (int p = 0; p < 3; ++p) {
                const int w = p ? width / 2 : width, h = p ? height / 2 : height;
                for (int y = 0; y < h; ++y)
                    written &=
                        std::fwrite(planes[p] + size_t(y) * strides[p], 1, size_t(w), out.get()) == size_t(w);
            }
        });
    // The command line proper, without this program's file argument.
    argv[1] = argv[0];
    const int status = qelt::runCommandLine(argc - 1, argv + 1);
    qelt::Mp4Recorder::setPictureTap(nullptr);
    if (std::fflush(out.get()) != 0 || !written) return std::perror(path), 1;
    return status;
}
