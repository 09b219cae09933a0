// Writes demo_song.wav (20 s, 48 kHz stereo, 120 BPM: kick on every beat, snare on 2 and 4, closed
// hi-hats on eighths, a bass line and chords) and demo_song_onsets.txt (one line per drum hit:
// seconds and drum name) into the folder given on the command line.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "platform/audio/detail/FfmpegHandles.h"

namespace qelt {
namespace {

// Synthesises a fixed song by adding voices into two float buffers, then encodes the mix through
// FFmpeg and lists the drum hits as text. compose() places the voices, and each drum voice records
// its own onset, so the list and the audio come from the same times. normalize() has to run after
// compose() and before interleavedS16(), which clips whatever exceeds full scale. main runs these
// steps in order and stops at the first output that fails.
constexpr int kRate = 48000;
constexpr double kSeconds = 20.0;
constexpr double kBeat = 0.5;  // 120 BPM
constexpr int kFrames = int(kSeconds * kRate);
constexpr double kTwoPi = 2.0 * std::numbers::pi;

struct Onset {
    double time;
    int order;  // kick, snare, hat at the same instant list in that order
    const char* drum;
};

class Song {
  public:
    Song() : left_(kFrames), right_(kFrames) {}

    // Voices add to the buffers, so a second call would layer the song over itself and list each
    // hit twice. Beats count from 0: b = 5 is the second beat of bar 1, at 2.5 s, with a kick, a
    // snare and hats at 2.5 and 2.75 s.
    void compose() {
        const int beats = int(kSeconds / kBeat);
        for (int b = 0; b < beats; ++b) {
            double t = b * kBeat;
            kick(t);
            if (b % 4 == 1 || b % 4 == 3) snare(t);
            hat(t);
            hat(t + kBeat / 2);
        }
        // Am F C G, one chord a bar.
        const double chords[4][3] = {{220.00, 261.63, 329.63},
                                     {174.61, 220.00, 261.63},
                                     {196.00, 261.63, 329.63},
                                     {196.00, 246.94, 293.66}};
        const double roots[4] = {110.00, 87.31, 130.81, 98.00};
        // 40 beats make 10 bars, so the four chords run two and a half times and the song ends on
        // F.
        const int bars = beats / 4;
        for (int bar = 0; bar < bars; ++bar) {
            double t = bar * 4 * kBeat;
            for (double f : chords[bar % 4]) pad(t, 4 * kBeat, f);
            // Root, root, octave, root on the eighths, twice a bar.
            const double pattern[8] = {1, 1, 2, 1, 1, 1, 2, 1.5};
            // The last eighth is a fifth above the root: in bar 0 it plays 110 * 1.5 = 165 Hz at
            // 1.75 s.
            for (int e = 0; e < 8; ++e) bass(t + e * kBeat / 2, kBeat / 2, roots[bar % 4] * pattern[e]);
        }
        // Comparing times for equality works because hits on one beat are recorded with the same
        // t.
        std::sort(onsets_.begin(), onsets_.end(), [](const Onset& a, const Onset& b) {
            return a.time < b.time || (a.time == b.time && a.order < b.order);
        });
    }

    // Scales the mix to a peak of -1 dBFS.
    void normalize() {
        float peak = 0;
        for (int i = 0; i < kFrames; ++i) peak = std::max({peak, std::abs(left_[i]), std::abs(right_[i])});
        // 0.891 is about 10^(-1/20). One gain for both sides keeps the stereo balance, and a
        // silent mix keeps gain 1 instead of dividing by zero.
        float gain = peak > 0 ? 0.891f / peak : 1.0f;
        for (int i = 0; i < kFrames; ++i) {
            left_[i] *= gain;
            right_[i] *= gain;
        }
    }

    std::vector<int16_t> interleavedS16() const {
        std::vector<int16_t> out(size_t(kFrames) * 2);
        for (int i = 0; i < kFrames; ++i) {
            // Clamping keeps the rounded value within int16_t: 1.0 becomes 32767, and a normalised
            // peak of 0.891 becomes 29195.
            out[2 * i] = int16_t(std::lround(std::clamp(left_[i], -1.0f, 1.0f) * 32767.0f));
            out[2 * i + 1] = int16_t(std::lround(std::clamp(right_[i], -1.0f, 1.0f) * 32767.0f));
        }
        return out;
    }

    const std::vector<Onset>& onsets() const { return onsets_; }

  private:
    void add(int frame, float l, float r) {
        // Frames outside the song are dropped, so a voice may start or ring past the ends without
        // its own check.
        if (frame < 0 || frame >= kFrames) return;
        left_[frame] += l;
        right_[frame] += r;
    }

    void kick(double t) {
        onsets_.push_back({t, 0, "kick"});
        int start = int(t * kRate);
        double phase = 0;
        for (int i = 0; i < int(0.4 * kRate); ++i) {
            double s = double(i) / kRate;
            double f = 50.0 + 100.0 * std::exp(-s / 0.03);
            // The pitch falls from 150 Hz towards 50 Hz, so the phase is summed step by step.
            // Computing sin(2 * pi * f * s) from the current f would bend the pitch further than f
            // says.
            phase += kTwoPi * f / kRate;
            float v = float(0.9 * std::sin(phase) * std::exp(-s / 0.12));
            add(start + i, v, v);
        }
    }

    void snare(double t) {
        onsets_.push_back({t, 1, "snare"});
        int start = int(t * kRate);
        float prev = 0;
        for (int i = 0; i < int(0.25 * kRate); ++i) {
            double s = double(i) / kRate;
            float n = noise_(rng_);
            float bright = n - 0.6f * prev;  // tilt the noise up
            // Keeps the raw noise, not the filtered value: a steady input is scaled by 0.4 and one
            // that alternates in sign by 1.6.
            prev = n;
            float v = float(0.35 * bright * std::exp(-s / 0.06) +
                            0.3 * std::sin(kTwoPi * 185.0 * s) * std::exp(-s / 0.04));
            add(start + i, v, v);
        }
    }

    void hat(double t) {
        onsets_.push_back({t, 2, "hihat"});
        int start = int(t * kRate);
        float x1 = 0, x2 = 0;
        for (int i = 0; i < int(0.05 * kRate); ++i) {
            double s = double(i) / kRate;
            // Snares and hats draw from the same generator, so adding or moving a hit changes the
            // noise of those generated after it.
            float n = noise_(rng_);
            // Second difference: keeps only the top of the spectrum, as a closed hat sounds.
            float high = n - 2 * x1 + x2;
            // x2 must take the old x1 before x1 is overwritten, or the filter loses a sample of
            // history.
            x2 = x1;
            x1 = n;
            float v = float(0.06 * high * std::exp(-s / 0.012));
            add(start + i, v * 0.8f, v);
        }
    }

    void bass(double t, double length, double f) {
        int start = int(t * kRate);
        for (int i = 0; i < int(length * kRate); ++i) {
            double s = double(i) / kRate;
            // A 5 ms rise, a decay and a 10 ms fade to zero keep notes from clicking where they
            // meet. For a 0.25 s note the fade factor is 0.5 at 0.245 s.
            double env = std::min(1.0, s / 0.005) * std::exp(-s / 0.18) * std::min(1.0, (length - s) / 0.01);
            float v = float(0.35 * env * (std::sin(kTwoPi * f * s) + 0.3 * std::sin(kTwoPi * 2 * f * s)));
            add(start + i, v, v);
        }
    }

    void pad(double t, double length, double f) {
        int start = int(t * kRate);
        for (int i = 0; i < int(length * kRate); ++i) {
            double s = double(i) / kRate;
            double env = std::min(1.0, s / 0.08) * std::min(1.0, (length - s) / 0.15) * 0.06;
            double l = 0, r = 0;
            // A soft saw from a few harmonics, the two sides slightly detuned for width.
            for (int h = 1; h <= 5; ++h) {
                // Harmonic h is weighted 1/h. For 220 Hz the left side plays 219.56 Hz and the
                // right 220.44 Hz.
                l += std::sin(kTwoPi * f * 0.998 * h * s) / h;
                r += std::sin(kTwoPi * f * 1.002 * h * s) / h;
            }
            add(start + i, float(env * l), float(env * r));
        }
    }

    std::vector<float> left_, right_;
    std::vector<Onset> onsets_;
    // The fixed seed repeats the same noise from run to run; a different standard library may map
    // the generator to other floats.
    std::minstd_rand rng_{20240601};
    std::uniform_real_distribution<float> noise_{-1.0f, 1.0f};
};

// This output context opened its own file (avio_open), so closing it closes the file too.
struct OutputCloser {
    void operator()(AVFormatContext* f) const {
        // pb is still null when setup failed before avio_open. The file is closed first because
        // the pointer to it lives in the context freed next.
        if (f->pb) avio_closep(&f->pb);
        avformat_free_context(f);
    }
};

bool fail(const std::string& what) {
    std::fprintf(stderr, "demo song: %s\n", what.c_str());
    return false;
}

// Moves the packets that are ready from the encoder to the muxer. EAGAIN means the encoder wants
// another frame and EOF that it is flushed; both end the loop normally, and any other error is a
// failure. The write takes over the packet's data and leaves it blank for reuse.
bool drain(AVCodecContext* codec, AVFormatContext* format, AVStream* stream, AVPacket* packet) {
    int err;
    while ((err = avcodec_receive_packet(codec, packet)) >= 0) {
        // The muxer may pick its own stream time base when the header is written, so timestamps
        // are converted from the codec's.
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        if (av_interleaved_write_frame(format, packet) < 0) return false;
    }
    return err == AVERROR(EAGAIN) || err == AVERROR_EOF;
}

// The order matters: the encoder is opened before its parameters are copied to the stream, the
// header precedes the packets, and the trailer follows the flush. The owning pointers release
// everything on an early return.
bool writeWav(const std::string& path, const std::vector<int16_t>& samples) {
    AVFormatContext* raw = nullptr;
    if (avformat_alloc_output_context2(&raw, nullptr, "wav", path.c_str()) < 0) return fail("no WAV muxer");
    std::unique_ptr<AVFormatContext, OutputCloser> format(raw);
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
    if (!encoder) return fail("no pcm_s16le encoder");
    ffmpeg::CodecContextPtr codec(avcodec_alloc_context3(encoder));
    codec->sample_fmt = AV_SAMPLE_FMT_S16;
    codec->sample_rate = kRate;
    codec->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
    codec->time_base = AVRational{1, kRate};
    if (avcodec_open2(codec.get(), encoder, nullptr) < 0) return fail("cannot open the encoder");
    AVStream* stream = avformat_new_stream(format.get(), nullptr);
    if (!stream || avcodec_parameters_from_context(stream->codecpar, codec.get()) < 0)
        return fail("cannot add the audio stream");
    stream->time_base = codec->time_base;
    if (avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return fail("cannot write " + path);
    if (avformat_write_header(format.get(), nullptr) < 0) return fail("cannot write the header of " + path);

    ffmpeg::FramePtr frame(av_frame_alloc());
    ffmpeg::PacketPtr packet(av_packet_alloc());
    const int block = 4096;
    const int frames = int(samples.size() / 2);
    for (int at = 0; at < frames; at += block) {
        // 960000 frames make 234 full blocks and a last one of 1536.
        int n = std::min(block, frames - at);
        // Unref drops the previous buffer and resets the fields, so format, rate, size and layout
        // are set again before a new buffer is requested.
        av_frame_unref(frame.get());
        frame->format = AV_SAMPLE_FMT_S16;
        frame->sample_rate = kRate;
        frame->nb_samples = n;
        av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout);
        if (av_frame_get_buffer(frame.get(), 0) < 0) return fail("out of memory");
        std::copy(samples.begin() + 2 * at, samples.begin() + 2 * (at + n),
                  reinterpret_cast<int16_t*>(frame->data[0]));
        // The codec's time base is one sample, so the frame index is the timestamp: the second
        // block starts at 4096.
        frame->pts = at;
        if (avcodec_send_frame(codec.get(), frame.get()) < 0) return fail("cannot encode");
        if (!drain(codec.get(), format.get(), stream, packet.get())) return fail("cannot write " + path);
    }
    // A null frame tells the encoder that no more input follows, so the next drain runs to EOF.
    avcodec_send_frame(codec.get(), nullptr);
    if (!drain(codec.get(), format.get(), stream, packet.get())) return fail("cannot write " + path);
    if (av_write_trailer(format.get()) < 0) return fail("cannot finish " + path);
    return true;
}

bool writeOnsets(const std::string& path, const std::vector<Onset>& onsets) {
    // unique_ptr skips fclose when fopen returned null, so the check below can simply return.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "w"), &std::fclose);
    if (!file) return fail("cannot write " + path);
    for (const auto& o : onsets) std::fprintf(file.get(), "%.3f %s\n", o.time, o.drum);
    return true;
}

}  // namespace
}  // namespace qelt

// Returns 2 for wrong usage and 1 when a file cannot be written. The folder must already exist, as
// nothing here creates it.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    std::string dir = argv[1];
    qelt::Song song;
    song.compose();
    song.normalize();
    if (!qelt::writeWav(dir + "/demo_song.wav", song.interleavedS16())) return 1;
    if (!qelt::writeOnsets(dir + "/demo_song_onsets.txt", song.onsets())) return 1;
    return 0;
}
