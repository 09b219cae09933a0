/*
 * Turns a video file into pictures by time and one block of sound, using FFmpeg. The constructor
 * opens the picture stream and reads its size, length and rate; frameAt() and decodeAudio() give
 * nothing if that failed. frameAt() converts seconds to the stream's time base, decodes on or
 * seeks until the due frame is held, then converts it into the caller's pixels. One frame beyond
 * the shown one is kept decoded, because its timestamp tells when the shown one ends.
 */
#include "platform/media/VideoDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/audio/FfmpegLog.h"
#include "platform/audio/detail/FfmpegHandles.h"
#include "platform/engine/Log.h"

namespace qelt {

using namespace ffmpeg;

namespace {

// Past this far ahead, a seek to the key frame before the target beats decoding everything between.
constexpr double kDecodeAheadSeconds = 2.0;

// One demuxer and one decoder for stream `index`. Pictures and sound each open their own, so
// reading the sound does not move the picture's position.
struct OpenedStream {
    InputFormatPtr format;
    CodecContextPtr codec;
    int index = -1;
};

// Opens `path` and a decoder for its best stream of `type`; on failure returns why.
std::string openStream(const std::string& path, AVMediaType type, OpenedStream& out) {
    routeFfmpegLog();
    AVFormatContext* f = nullptr;
    int err = avformat_open_input(&f, path.c_str(), nullptr, nullptr);
    if (err < 0)
        return err == AVERROR(ENOENT) ? "no such file" : "not a video file (" + avErrorText(err) + ")";
    // `out` owns the context from here on, so the early returns below need no cleanup of their
    // own.
    out.format.reset(f);
    if (avformat_find_stream_info(f, nullptr) < 0) return "not a video file (no streams found)";
    const AVCodec* codec = nullptr;
    out.index = av_find_best_stream(f, type, -1, -1, &codec, 0);
    if (out.index < 0 || !codec)
        return type == AVMEDIA_TYPE_VIDEO ? "no picture in the file" : "no sound in the file";
    out.codec.reset(avcodec_alloc_context3(codec));
    if (!out.codec) return "out of memory";
    // The parameters carry the codec's setup data from the container, so they have to be in the
    // context before avcodec_open2().
    avcodec_parameters_to_context(out.codec.get(), f->streams[out.index]->codecpar);
    out.codec->pkt_timebase = f->streams[out.index]->time_base;
    // 0 lets FFmpeg pick the number of decoding threads; this too has to be set before opening.
    out.codec->thread_count = 0;
    err = avcodec_open2(out.codec.get(), codec, nullptr);
    if (err < 0) return "cannot decode it (" + avErrorText(err) + ")";
    return {};
}

// Pulls the next decoded frame of the stream into `frame`; false at the end or on an error.
bool decodeNext(OpenedStream& s, AVPacket* packet, AVFrame* frame) {
    // Asks the decoder first and feeds it when it answers EAGAIN, since one packet may yield no
    // frame or several. Packets of other streams are read and dropped.
    for (;;) {
        int err = avcodec_receive_frame(s.codec.get(), frame);
        if (err == 0) return true;
        if (err != AVERROR(EAGAIN)) return false;
        err = av_read_frame(s.format.get(), packet);
        if (err < 0) {
            avcodec_send_packet(s.codec.get(), nullptr);  // drain what the decoder holds
            // After the null packet the decoder hands out its held frames and then reports the
            // end, which leaves the loop through `return false`.
            continue;
        }
        if (packet->stream_index == s.index) avcodec_send_packet(s.codec.get(), packet);
        av_packet_unref(packet);
    }
}

// Picks the YUV to RGB matrix. A stream with none of the listed tags goes by height: 1080 rows
// give BT.709, 480 rows give BT.601.
const int* coefficientsFor(AVColorSpace space, int height) {
    switch (space) {
        case AVCOL_SPC_BT709:
            return sws_getCoefficients(SWS_CS_ITU709);
        case AVCOL_SPC_BT470BG:
        case AVCOL_SPC_SMPTE170M:
            return sws_getCoefficients(SWS_CS_ITU601);
        case AVCOL_SPC_BT2020_NCL:
        case AVCOL_SPC_BT2020_CL:
            return sws_getCoefficients(SWS_CS_BT2020);
        default:
            return sws_getCoefficients(height >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601);
    }
}

}  // namespace

struct VideoDecoder::Impl {
    std::string path;
    std::string error;
    // Cleared as the constructor's last step, so an early return there counts as a failure.
    bool failed = true;
    OpenedStream video;
    AVRational timeBase{1, 1};
    int64_t startPts = 0;
    int width = 0;
    int height = 0;
    double duration = 0.0;
    double frameRate = 0.0;
    bool hasAudio = false;

    PacketPtr packet;
    FramePtr current;  // the frame on show
    FramePtr ahead;    // the next frame, decoded already
    bool haveCurrent = false;
    bool haveAhead = false;
    bool atEnd = false;
    SwsPtr sws;
    // What `sws` was built for. No colour space has the value -1, so the first frame builds the
    // scaler.
    int swsFormat = -1;
    int swsSpace = -1;
    int swsRange = -1;
    std::vector<uint8_t> picture;

    static int64_t ptsOf(const AVFrame* f) {
        return f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
    }

    // Lands on a key frame at or before `target`, where decoding can begin. The flush drops the
    // decoder's old state, and clearing the flags marks both held frames as stale; decodeTo() has
    // to follow before there is a frame to show.
    void seek(int64_t target) {
        av_seek_frame(video.format.get(), video.index, target, AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(video.codec.get());
        haveCurrent = haveAhead = atEnd = false;
    }

    // True when `current` is already right: its time has come and the next frame's has not. With
    // frames at 0 and 3000, target 2999 keeps the first and 3000 does not. At the end there is no
    // next frame, so the last one holds for any later target.
    bool shows(int64_t target) const {
        if (!haveCurrent || ptsOf(current.get()) > target) return false;
        return haveAhead ? target < ptsOf(ahead.get()) : atEnd;
    }

    // Decode on until `current` is the last frame at or before `target`.
    void decodeTo(int64_t target) {
        for (;;) {
            if (!haveAhead) {
                if (atEnd || !decodeNext(video, packet.get(), ahead.get())) {
                    atEnd = true;
                    return;
                }
                haveAhead = true;
            }
            // With frames at 0, 3000 and 6000 and target 4000, the first two pass through
            // `current` and 6000 waits in `ahead`. While there is no current frame, the first one
            // decoded is taken even if it lies past the target.
            if (haveCurrent && ptsOf(ahead.get()) > target) return;
            // The old current frame becomes the buffer for the next decode;
            // avcodec_receive_frame() releases its contents first.
            std::swap(current, ahead);
            haveCurrent = true;
            haveAhead = false;
        }
    }

    bool convert(uint32_t* pixels, int strideBytes) {
        AVFrame* f = current.get();
        if (f->format != swsFormat || f->colorspace != swsSpace || f->color_range != swsRange) {
            sws.reset(sws_getContext(f->width, f->height, AVPixelFormat(f->format), width, height,
                                     AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr));
            if (!sws) return false;
            int fullRange = f->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
            // The output is full-range RGB. Brightness 0 and 1 << 16, which is 1.0 in fixed point,
            // for contrast and saturation leave the picture unadjusted.
            sws_setColorspaceDetails(sws.get(), coefficientsFor(f->colorspace, f->height), fullRange,
                                     sws_getCoefficients(SWS_CS_ITU709), 1, 0, 1 << 16, 1 << 16);
            swsFormat = f->format;
            swsSpace = f->colorspace;
            swsRange = f->color_range;
        }
        // swscale's vector paths write whole blocks past the end of a row, so it writes into a
        // padded picture of ours and only the visible rows are copied out.
        const int rowBytes = width * 4;
        // Gives a multiple of 64 with at least 64 bytes to spare: 100 pixels are 400 bytes, and
        // 527 & ~63 is 512. The extra row in the buffer gives the last row room as well.
        const int paddedStride = (rowBytes + 127) & ~63;
        picture.resize(size_t(paddedStride) * (height + 1));
        uint8_t* dst[1] = {picture.data()};
        int dstStride[1] = {paddedStride};
        sws_scale(sws.get(), f->data, f->linesize, 0, f->height, dst, dstStride);
        auto* out = reinterpret_cast<uint8_t*>(pixels);
        for (int y = 0; y < height; ++y)
            std::memcpy(out + size_t(y) * strideBytes, picture.data() + size_t(y) * paddedStride, rowBytes);
        return true;
    }
};

VideoDecoder::VideoDecoder(const std::string& path) : impl_(std::make_unique<Impl>()) {
    Impl& m = *impl_;
    m.path = path;
    std::string why = openStream(path, AVMEDIA_TYPE_VIDEO, m.video);
    if (!why.empty()) {
        Log::error("cannot open video: " + why + ": " + path);
        m.error = why;
        return;
    }
    AVFormatContext* f = m.video.format.get();
    AVStream* st = f->streams[m.video.index];
    m.timeBase = st->time_base;
    // A stream may start at a nonzero timestamp; frameAt() adds this so that second 0 means the
    // stream's start.
    m.startPts = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    m.width = m.video.codec->width;
    m.height = m.video.codec->height;
    // The container's length is in AV_TIME_BASE units, the stream's in its own time base. With
    // neither known the duration stays 0.
    if (f->duration != AV_NOPTS_VALUE)
        m.duration = double(f->duration) / AV_TIME_BASE;
    else if (st->duration != AV_NOPTS_VALUE)
        m.duration = double(st->duration) * av_q2d(st->time_base);
    AVRational rate = av_guess_frame_rate(f, st, nullptr);
    m.frameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0.0;
    m.hasAudio = av_find_best_stream(f, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) >= 0;
    m.packet.reset(av_packet_alloc());
    m.current.reset(av_frame_alloc());
    m.ahead.reset(av_frame_alloc());
    if (!m.packet || !m.current || !m.ahead || m.width <= 0 || m.height <= 0) {
        m.error = "no picture in the file";
        Log::error("cannot open video: " + m.error + ": " + path);
        return;
    }
    m.failed = false;
}

VideoDecoder::~VideoDecoder() = default;

bool VideoDecoder::failed() const {
    return impl_->failed;
}

const std::string& VideoDecoder::error() const {
    return impl_->error;
}
int VideoDecoder::width() const {
    return impl_->width;
}
int VideoDecoder::height() const {
    return impl_->height;
}
double VideoDecoder::durationSeconds() const {
    return impl_->duration;
}
double VideoDecoder::frameRate() const {
    return impl_->frameRate;
}
bool VideoDecoder::hasAudio() const {
    return impl_->hasAudio;
}

bool VideoDecoder::frameAt(double seconds, uint32_t* pixels, int strideBytes) {
    Impl& m = *impl_;
    if (m.failed || !pixels) return false;
    // In a 1/90000 time base with startPts 1800, second 2 becomes 1800 + 180000 = 181800. Negative
    // times count as 0.
    int64_t target = m.startPts + std::llround(std::max(0.0, seconds) / av_q2d(m.timeBase));
    if (!m.shows(target)) {
        int64_t aheadLimit = std::llround(kDecodeAheadSeconds / av_q2d(m.timeBase));
        // The decoder cannot step back, so a target before the held frame needs a seek even when
        // it is close.
        bool forward = m.haveCurrent && target >= Impl::ptsOf(m.current.get()) &&
                       target - Impl::ptsOf(m.current.get()) <= aheadLimit;
        if (!forward) m.seek(target);
        m.decodeTo(target);
        // A seek past the last key frame before the end can leave nothing to show: start over.
        if (!m.haveCurrent) {
            m.seek(m.startPts);
            // No timestamp exceeds this target, so decoding runs to the end and leaves the last
            // frame in `current`.
            m.decodeTo(std::numeric_limits<int64_t>::max());
        }
    }
    if (!m.haveCurrent) return false;
    return m.convert(pixels, strideBytes);
}

std::vector<float> VideoDecoder::decodeAudio() {
    Impl& m = *impl_;
    std::vector<float> out;
    if (m.failed || !m.hasAudio) return out;
    OpenedStream s;
    std::string why = openStream(m.path, AVMEDIA_TYPE_AUDIO, s);
    if (!why.empty()) {
        Log::error("cannot read the sound of a video: " + why + ": " + m.path);
        return out;
    }
    ffmpeg::ChannelLayout stereo;
    av_channel_layout_default(&stereo.layout, kAudioChannels);
    ffmpeg::ChannelLayout in;
    // A file that only gives a channel count gets the usual layout for that count.
    if (s.codec->ch_layout.order == AV_CHANNEL_ORDER_NATIVE)
        av_channel_layout_copy(&in.layout, &s.codec->ch_layout);
    else
        av_channel_layout_default(&in.layout, s.codec->ch_layout.nb_channels);
    SwrContext* raw = nullptr;
    int err = swr_alloc_set_opts2(&raw, &stereo.layout, AV_SAMPLE_FMT_FLT, kAudioRate, &in.layout,
                                  s.codec->sample_fmt, s.codec->sample_rate, 0, nullptr);
    SwrPtr swr(raw);
    if (err < 0 || swr_init(swr.get()) < 0) {
        Log::error("cannot read the sound of a video: unsupported sound format: " + m.path);
        return out;
    }
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    // Ten seconds take 10 * 48000 * 2 = 960000 floats; reserving the estimate up front avoids
    // repeated regrowth while appending.
    if (AVStream* st = s.format->streams[s.index]; st->duration != AV_NOPTS_VALUE)
        out.reserve(size_t(double(st->duration) * av_q2d(st->time_base) * kAudioRate * kAudioChannels) +
                    8192);
    // Grows `out` by the resampler's upper bound, converts straight into the new space, then trims
    // to what was written: room for 1200 samples with 1114 delivered adds 2400 floats and keeps
    // 2228. A failed conversion keeps none.
    auto append = [&](const uint8_t** data, int samples) {
        int room = swr_get_out_samples(swr.get(), samples);
        if (room <= 0) return;
        size_t at = out.size();
        out.resize(at + size_t(room) * kAudioChannels);
        uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(out.data() + at)};
        int got = swr_convert(swr.get(), dst, room, data, samples);
        out.resize(at + size_t(std::max(got, 0)) * kAudioChannels);
    };
    while (decodeNext(s, packet.get(), frame.get()))
        append(const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    // Null input drains the samples the resampler still holds back; without this the end of the
    // track would be cut off.
    append(nullptr, 0);
    return out;
}

}  // namespace qelt
