/*
 * Reads an audio file through FFmpeg and hands its sound to a caller's sink as 48 kHz interleaved
 * stereo floats. open must succeed first: it picks the audio stream and sets up its codec.
 * decodeNext then moves one packet at a time from the file to the codec, and the frames that come
 * out pass through the resampler to the sink. At the end the codec is flushed, and the call after
 * that empties codec and resampler and returns false. A stop token can interrupt FFmpeg's blocking
 * reads.
 */
#include "platform/audio/AudioDecoder.h"

#include "platform/audio/FfmpegLog.h"
#include "platform/audio/detail/FfmpegHandles.h"

#include <cerrno>
#include <mutex>
#include <vector>

extern "C" {
#include <libavutil/opt.h>
}

#include "platform/engine/FileKind.h"

namespace qelt {
namespace {

constexpr int kOutRate = 48000;

}  // namespace

struct AudioDecoder::Impl {
    ffmpeg::InputFormatPtr format;
    ffmpeg::CodecContextPtr codec;
    ffmpeg::PacketPtr packet{av_packet_alloc()};
    ffmpeg::FramePtr frame{av_frame_alloc()};
    ffmpeg::SwrPtr swr;
    int stream = -1;
    int inChannels = 0;
    int swrRate = 0;
    int swrFormat = -1;
    ffmpeg::ChannelLayout swrLayout;
    bool mono = false;
    // The end takes two steps: `flushed` once the codec has been told that no more packets come,
    // `drained` once codec and resampler have been emptied.
    bool flushed = false;
    bool drained = false;
    std::vector<float> converted;
    std::vector<float> stereo;

    std::stop_token stop;

    // FFmpeg polls this during blocking input; a nonzero result makes the operation give up.
    static int interrupted(void* self) { return static_cast<Impl*>(self)->stop.stop_requested() ? 1 : 0; }

    bool setupResampler(const AVFrame* f, std::string& error) {
        // The resampler is kept while frames have the same rate, sample format and channel layout,
        // and is built anew when one differs, since a stream may change these midway.
        if (swr && f->sample_rate == swrRate && f->format == swrFormat &&
            av_channel_layout_compare(&f->ch_layout, &swrLayout.layout) == 0)
            return true;
        // Mono sources are converted as mono and doubled, so both speakers get the full level
        // rather than the -3 dB a rematrix would give.
        mono = f->ch_layout.nb_channels == 1;
        AVChannelLayout outLayout;
        if (mono)
            av_channel_layout_default(&outLayout, 1);
        else
            outLayout = AV_CHANNEL_LAYOUT_STEREO;
        SwrContext* raw = nullptr;
        // FFmpeg 5.1 takes the input layout as non-const though it only reads it.
        int err = swr_alloc_set_opts2(&raw, &outLayout, AV_SAMPLE_FMT_FLT, kOutRate,
                                      const_cast<AVChannelLayout*>(&f->ch_layout), AVSampleFormat(f->format),
                                      f->sample_rate, 0, nullptr);
        swr.reset(raw);
        if (err >= 0) err = swr_init(swr.get());
        if (err < 0) {
            error = "cannot convert its audio (" + ffmpeg::avErrorText(err) + ")";
            swr.reset();
            return false;
        }
        swrRate = f->sample_rate;
        swrFormat = f->format;
        // The frame is unreferenced after use and a layout may own memory, so a copy is kept for
        // the next comparison and the old one is freed first.
        av_channel_layout_uninit(&swrLayout.layout);
        av_channel_layout_copy(&swrLayout.layout, &f->ch_layout);
        return true;
    }

    // Converts `f` (or, with nullptr, what the resampler still holds) and hands it on.
    bool emit(const AVFrame* f, const Sink& sink, std::string& error) {
        if (f && !setupResampler(f, error)) return false;
        if (!swr) return true;
        int inSamples = f ? f->nb_samples : 0;
        // An upper bound that also counts samples the resampler still holds from earlier frames,
        // so `got` may be smaller. A frame of 1,024 samples at 44,100 Hz makes about 1,115 at
        // 48,000 Hz.
        int capacity = swr_get_out_samples(swr.get(), inSamples);
        if (capacity <= 0) return true;
        int outChannels = mono ? 1 : 2;
        converted.resize(size_t(capacity) * outChannels);
        uint8_t* outData[1] = {reinterpret_cast<uint8_t*>(converted.data())};
        // Null input with 0 samples asks the resampler for its remaining samples instead of
        // feeding it.
        int got = swr_convert(swr.get(), outData, capacity,
                              f ? const_cast<const uint8_t**>(f->extended_data) : nullptr, inSamples);
        if (got <= 0) return true;
        if (mono) {
            stereo.resize(size_t(got) * 2);
            for (int i = 0; i < got; ++i) stereo[2 * i] = stereo[2 * i + 1] = converted[i];
            sink(stereo.data(), got);
        } else {
            sink(converted.data(), got);
        }
        return true;
    }

    void receiveAll(const Sink& sink, std::string& error) {
        // One packet may give several frames or none, so this reads until the codec wants more
        // input, has ended or reports an error.
        while (avcodec_receive_frame(codec.get(), frame.get()) >= 0) {
            emit(frame.get(), sink, error);
            av_frame_unref(frame.get());
        }
    }
};

AudioDecoder::AudioDecoder(std::string path, std::stop_token stop)
    : impl_(std::make_unique<Impl>()), path_(std::move(path)) {
    impl_->stop = std::move(stop);
}

AudioDecoder::~AudioDecoder() = default;

bool AudioDecoder::open() {
    routeFfmpegLog();
    // Only a regular file is a song: opening a fifo or a device would wait for it forever.
    error_ = notARegularFile(path_);
    if (!error_.empty()) return false;
    // The "file:" prefix makes FFmpeg take the rest as a plain path: no protocol guess from a colon,
    // no escapes.
    std::string url = "file:" + path_;
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) {
        error_ = "out of memory";
        return false;
    }
    // Has to be set before the file is opened, so that a stop can end the opening itself.
    raw->interrupt_callback = {&Impl::interrupted, impl_.get()};
    int err = avformat_open_input(&raw, url.c_str(), nullptr, nullptr);
    // A stop asked for while opening (the clip's stream is going away) says nothing of the file.
    if (err < 0 && impl_->stop.stop_requested()) {
        error_ = "stopped before it was read";
        return false;
    }
    if (err < 0) {
        error_ = err == AVERROR(EACCES)   ? "permission denied"
                 : err == AVERROR(ENOENT) ? "no such file"
                                          : "not an audio file";
        return false;
    }
    // Ownership passes here and not earlier: when avformat_open_input fails it frees the context
    // itself, so the returns above have nothing to release.
    impl_->format.reset(raw);
    if (avformat_find_stream_info(raw, nullptr) < 0) {
        error_ = impl_->stop.stop_requested() ? "stopped before it was read" : "not an audio file";
        return false;
    }
    const AVCodec* decoder = nullptr;
    int stream = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (stream < 0 || !decoder) {
        // FFmpeg reports a missing decoder separately, which tells a file with sound in an
        // unsupported format from one with no audio stream.
        error_ =
            stream == AVERROR_DECODER_NOT_FOUND ? "its audio format is not supported" : "not an audio file";
        return false;
    }
    impl_->stream = stream;
    AVStream* st = raw->streams[stream];
    impl_->codec.reset(avcodec_alloc_context3(decoder));
    if (!impl_->codec || avcodec_parameters_to_context(impl_->codec.get(), st->codecpar) < 0 ||
        avcodec_open2(impl_->codec.get(), decoder, nullptr) < 0) {
        error_ = "its audio cannot be decoded";
        return false;
    }
    // Lets the demuxer drop the packets of other streams, such as a cover picture, which
    // decodeNext would skip anyway.
    for (unsigned i = 0; i < raw->nb_streams; ++i)
        if (int(i) != stream) raw->streams[i]->discard = AVDISCARD_ALL;
    // The stream's own duration is preferred and the container's is the fallback. With a time base
    // of 1/44,100, a duration of 441,000 gives 480,000 frames. This is an estimate; the true
    // length is known once decoding reaches the end.
    if (st->duration > 0)
        estimatedFrames_ = av_rescale_q(st->duration, st->time_base, AVRational{1, kOutRate});
    else if (raw->duration > 0)
        estimatedFrames_ = av_rescale(raw->duration, kOutRate, AV_TIME_BASE);
    return true;
}

bool AudioDecoder::decodeNext(const Sink& sink) {
    auto& d = *impl_;
    // Once drained, further calls go on returning false and leave the sink alone.
    if (!d.codec || d.drained) return false;
    if (d.flushed) {
        // The codec's last frames must go through the resampler before it is emptied, or the end
        // of the song would come out of order.
        d.receiveAll(sink, error_);
        d.emit(nullptr, sink, error_);
        d.drained = true;
        return false;
    }
    int err = av_read_frame(d.format.get(), d.packet.get());
    if (err < 0) {
        // A null packet puts the codec into draining mode. Returning true makes the caller come
        // back once more for the samples still held, so true does not promise that the sink was
        // called.
        avcodec_send_packet(d.codec.get(), nullptr);
        d.flushed = true;
        return true;
    }
    if (d.packet->stream_index == d.stream) {
        // A damaged packet is skipped; the rest of the file still plays.
        if (avcodec_send_packet(d.codec.get(), d.packet.get()) >= 0) d.receiveAll(sink, error_);
    }
    // The same packet is reused for the next read, so its data is released here whether it was
    // decoded, skipped or from another stream.
    av_packet_unref(d.packet.get());
    return true;
}

}  // namespace qelt
