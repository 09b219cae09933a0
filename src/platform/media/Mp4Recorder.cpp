#include "platform/media/Mp4Recorder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio/FfmpegLog.h"
#include "platform/audio/detail/FfmpegHandles.h"
#include "platform/engine/Cores.h"
#include "platform/engine/Log.h"
#include "platform/engine/MainThread.h"
#include "platform/engine/RoundClaims.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <libyuv/convert.h>

namespace qelt {

using namespace ffmpeg;

namespace {

#if LIBAVFORMAT_VERSION_MAJOR >= 61
using WriteBuffer = const uint8_t*;
#else
using WriteBuffer = uint8_t*;
#endif

constexpr int kIoBufferBytes = 256 * 1024;

// Our own file position per AVIOContext, so the muxer's faststart pass can read the file through
// a second context while the first one writes, both on one descriptor.
struct FdCursor {
    int fd = -1;
    int64_t pos = 0;
    int error = 0;  // errno of the first failed write
    // Written data is handed to the disk this many bytes at a time (0: never), so that the fsync
    // that closes the file has only the last of it to wait for.
    int64_t writeBackBytes = 0;
    int64_t writtenBack = 0;  // the data before this is on its way to the disk
};

int fdWrite(void* opaque, WriteBuffer buf, int size) {
    auto* c = static_cast<FdCursor*>(opaque);
    int done = 0;
    while (done < size) {
        ssize_t n = ::pwrite(c->fd, buf + done, size - done, c->pos);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            int err = n < 0 ? errno : EIO;
            if (!c->error) c->error = err;
            return AVERROR(err);
        }
        done += int(n);
        c->pos += n;
    }
    if (c->writeBackBytes > 0 && c->pos - c->writtenBack >= c->writeBackBytes) {
        // Only starts the writing: a file system that cannot is left to the closing fsync.
        ::sync_file_range(c->fd, c->writtenBack, c->pos - c->writtenBack, SYNC_FILE_RANGE_WRITE);
        c->writtenBack = c->pos;
    }
    return size;
}

int fdRead(void* opaque, uint8_t* buf, int size) {
    auto* c = static_cast<FdCursor*>(opaque);
    for (;;) {
        ssize_t n = ::pread(c->fd, buf, size, c->pos);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return AVERROR(errno);
        if (n == 0) return AVERROR_EOF;
        c->pos += n;
        return int(n);
    }
}

int64_t fdSeek(void* opaque, int64_t offset, int whence) {
    auto* c = static_cast<FdCursor*>(opaque);
    switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE: {
            struct stat st {};
            if (::fstat(c->fd, &st) != 0) return AVERROR(errno);
            return st.st_size;
        }
        case SEEK_SET:
            c->pos = offset;
            break;
        case SEEK_CUR:
            c->pos += offset;
            break;
        case SEEK_END: {
            struct stat st {};
            if (::fstat(c->fd, &st) != 0) return AVERROR(errno);
            c->pos = st.st_size + offset;
            break;
        }
        default:
            return AVERROR(EINVAL);
    }
    return c->pos;
}

IoContextPtr makeIo(FdCursor* cursor, bool write) {
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferBytes));
    if (!buffer) return nullptr;
    AVIOContext* io = avio_alloc_context(buffer, kIoBufferBytes, write ? 1 : 0, cursor,
                                         write ? nullptr : fdRead, write ? fdWrite : nullptr, fdSeek);
    if (!io) av_free(buffer);
    return IoContextPtr(io);
}

std::string errnoText(int err) {
    if (err == ENOSPC) return "the disk is full";
    return std::strerror(err);
}

// "dir/name.mp4" + n -> "dir/name_n.mp4"
std::string numberedPath(const std::string& path, int n) {
    if (n == 0) return path;
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = path.size();
    return path.substr(0, dot) + "_" + std::to_string(n) + path.substr(dot);
}

// Half the cores, 4 to 6 frame threads. Measured at 720x1280 with the veryfast preset: on 2 cores 4
// threads beat libx264's own choice of 3 (2.94 s against 3.16 s), as a thread waiting on a reference
// lets another one run; on 15 cores 6 threads encode about 10 % faster than 4 (1.10-1.16 s against
// 1.18-1.34 s alone) and each thread keeps pictures of its own, about 10 MB more each, so no more than 6.
int defaultEncoderThreads() {
    return std::clamp(usableCores() / 2, 4, 6);
}

// Room for the index of a recording bounded by `maxSeconds`, so that it can never be too small (the
// muxer would then write the index over the data). A 15-s recording's index takes about 18 KB: the
// boxes of the two tracks, then about 14 bytes a sample. Kept: 16 KB for the boxes and 64 bytes a
// sample, more than a sample can take (size, duration, presentation offset, key-frame mark and a
// chunk of its own: 45 bytes).
int64_t indexRoomBytes(const Mp4Recorder::Settings& s, int audioFrameSize) {
    const double videoSamples = std::ceil(s.maxSeconds * s.frameRate) + 1;
    const double audioSamples =
        s.sampleRate > 0 ? std::ceil(s.maxSeconds * s.sampleRate / std::max(1, audioFrameSize)) + 4 : 0;
    return 16 * 1024 + int64_t(64 * (videoSamples + audioSamples));
}

constexpr int64_t kWriteBackBytes = 1 << 20;

struct FrameSlot {
    FramePtr picture;  // yuv420p
    int64_t slot = 0;
};

// A recording's temporary file is locked (flock) for as long as it is written, so a file that no
// process holds was left by one that died. Creating and locking happen under a shared lock of the
// folder, and a sweep takes it exclusively, so a sweep never sees a new file before its lock.
class FolderLock {
  public:
    FolderLock(const std::string& dir, int mode)
        : fd_(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ >= 0) ::flock(fd_, mode);
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

  private:
    int fd_;
};

bool isTemporaryName(const std::string& name) {
    return name.size() > 10 && name[0] == '.' && name.ends_with(".part") &&
           name.find(".mp4") != std::string::npos;
}

// Recorders between start and finish, so that a stop signal can abandon them.
std::mutex liveMutex;
// Never destroyed: a recorder still held by the audio engine is destroyed during exit, after a
// plain static list would already be gone.
std::vector<Mp4Recorder*>& liveRecorders() {
    static auto* live = new std::vector<Mp4Recorder*>;
    return *live;
}

Mp4Recorder::PictureTap& pictureTap() {
    static Mp4Recorder::PictureTap tap;
    return tap;
}

}  // namespace

struct Mp4Recorder::Impl {
    Settings settings;
    std::string finalPath;
    std::string tempPath;
    CompletionHandler onComplete;

    // The temporary file we created ourselves; the only file this recorder ever removes.
    int tempFd = -1;
    dev_t tempDev = 0;
    ino_t tempIno = 0;

    FdCursor writeCursor;
    FdCursor readCursor;
    OutputFormatPtr format;
    IoContextPtr io;
    CodecContextPtr video;
    CodecContextPtr audio;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    FramePtr last;          // the last picture encoded, for slots the clock skipped
    PacketPtr packet;       // encoder thread
    PacketPtr audioPacket;  // sound thread
    SwrPtr swr;
    AudioFifoPtr fifo;
    FramePtr audioFrame;
    std::vector<std::vector<float>> planes;
    std::vector<uint8_t*> planePointers;
    AVRational frameRate{30, 1};

    // Shared between the committing threads, the converter, the encoder and the sound threads.
    std::mutex mutex;
    std::condition_variable wake;     // encoder: work or finish
    std::condition_variable hasRoom;  // producer: a free slot, failure or finish
    std::vector<FrameSlot> ring;
    size_t head = 0;
    size_t count = 0;  // converted frames waiting for the encoder
    bool finishing = false;
    // The frame being converted: the caller's pixels, read until `converting` clears, go into the
    // ring slot after the queued ones, which counts as taken meanwhile. The converter thread and
    // any thread that waits for the pixels convert it together, a stripe of rows each at a time, so
    // a converter slow to wake costs no more than converting on the spot.
    struct Pending {
        const uint32_t* pixels = nullptr;
        int stride = 0;
        AVFrame* picture = nullptr;
        uint32_t generation = 0;
    };
    Pending pending;
    bool converting = false;
    // The pending frame's stripes are claimed in a round numbered by its generation, so a thread
    // still holding an older frame's numbers never claims a stripe of the next one.
    RoundClaims stripeClaims;
    std::atomic<int> stripesLeft{0};
    static constexpr int kStripes = 8;
    std::condition_variable convertWork;  // converter: a frame, finish or failure
    std::condition_variable converted;    // producer: the pixels have been read
    // Sound on its way from the audio thread to the sound thread, in blocks made at start, so the
    // audio thread never allocates nor waits for a lock that the other threads hold.
    struct SoundBlock {
        int64_t startSample = 0;
        int frames = 0;
        std::vector<float> samples;
    };
    static constexpr int kSoundBlockFrames = 4096;
    static constexpr size_t kSoundBlocks = 128;  // 2.7 s of 1024-frame device buffers
    std::vector<SoundBlock> soundBlocks;
    std::atomic<uint64_t> soundHead{0};    // blocks published by the audio thread
    std::atomic<uint64_t> soundTail{0};    // blocks taken by the sound thread
    std::atomic<uint32_t> soundEvents{0};  // bumped on every block, on finish and on failure
    std::atomic<bool> soundClosing{false};
    std::atomic<int64_t> droppedSound{0};  // frames that found no free block (real time only)
    int64_t nextSoundSample = -1;          // audio thread: set by the first buffer's timestamp
    int64_t soundEnd = -1;                 // sound thread: the sample after the last one taken
    std::atomic<bool> failed{false};
    std::atomic<bool> finished{false};
    std::atomic<bool> running{false};  // the encoder thread takes commits
    std::atomic<int64_t> dropped{0};
    std::thread thread;
    // Colour conversion has a thread of its own, so the frame loop draws the next frame meanwhile.
    std::thread convertThread;
    // AAC encoding takes as long as a third of the video's on the encoder thread, so the sound
    // has a thread of its own. Both write to the muxer, one at a time.
    std::thread soundThread;
    std::mutex muxMutex;

    // Caller side.
    int64_t lastCommittedSlot = -1;
    std::mutex finishMutex;

    // Encoder thread side.
    int64_t lastEncodedSlot = -1;
    int64_t framesWritten = 0;
    int64_t audioPts = -1;  // sound thread
    std::string failure;    // under the mutex: the committing thread can fail too

    ~Impl() { closeTemp(); }

    bool hasAudio() const { return settings.sampleRate > 0 && settings.channels > 0; }

    void closeTemp() {
        if (tempFd >= 0) ::close(tempFd);
        tempFd = -1;
    }

    void removeTempIfOurs() {
        if (tempPath.empty()) return;
        struct stat st {};
        // Only the inode we created: never a device or a file someone else put under that name.
        if (::lstat(tempPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == tempDev &&
            st.st_ino == tempIno)
            ::unlink(tempPath.c_str());
        tempPath.clear();
    }

    // Record the first failure; everything after it is a consequence. Any thread may fail.
    void fail(const std::string& why) {
        {
            std::lock_guard lock(mutex);
            if (failed) return;
            failure = why;
            failed = true;
            hasRoom.notify_all();
            wake.notify_all();
            convertWork.notify_all();
            soundEvents.fetch_add(1, std::memory_order_release);
            soundEvents.notify_all();
        }
        Log::error("recording failed: " + why + ": " + finalPath);
    }

    void failWrite(const std::string& what, int averr) {
        int cursorError = 0;
        {
            std::lock_guard lock(muxMutex);
            cursorError = writeCursor.error;
        }
        if (cursorError)
            fail("cannot write the video file (" + errnoText(cursorError) + ")");
        else
            fail(what + " (" + avErrorText(averr) + ")");
    }

    // The encoder and sound threads take what is queued, then close the file.
    void beginFinishing() {
        {
            std::unique_lock lock(mutex);
            // The last frame committed is in the queue before the encoder can see it empty.
            finishConversion(lock);
            finishing = true;
            wake.notify_one();
            convertWork.notify_one();
        }
        soundClosing.store(true, std::memory_order_release);
        soundEvents.fetch_add(1, std::memory_order_release);
        soundEvents.notify_all();
    }

    void report(const std::string& path) {
        Result r;
        r.ok = !failed.load();
        r.path = r.ok ? path : std::string();
        {
            std::lock_guard lock(mutex);
            r.error = r.ok ? std::string() : failure;
        }
        r.droppedFrames = dropped.load();
        r.frames = framesWritten;
        if (r.droppedFrames > 0)
            Log::warning("recording dropped " + std::to_string(r.droppedFrames) +
                         " frames because the encoder fell behind: " + finalPath);
        if (int64_t sound = droppedSound.load(); sound > 0 && hasAudio())
            Log::warning("recording replaced " + std::to_string(sound * 1000 / settings.sampleRate) +
                         " ms of sound with silence because the encoder fell behind: " + finalPath);
        if (r.ok) Log::info("recording finished: " + path);
        finished = true;
        if (onComplete) MainThread::post([handler = std::move(onComplete), r] { handler(r); });
        onComplete = nullptr;
    }

    bool openTemp() {
        size_t slash = finalPath.rfind('/');
        std::string dir = slash == std::string::npos ? std::string() : finalPath.substr(0, slash + 1);
        std::string name = slash == std::string::npos ? finalPath : finalPath.substr(slash + 1);
        int err = 0;
        FolderLock creating(dir, LOCK_SH);
        for (int n = 0; n < 100; ++n) {
            std::string candidate =
                dir + "." + name + (n ? "." + std::to_string(n) : std::string()) + ".part";
            int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd >= 0) {
                ::flock(fd, LOCK_EX | LOCK_NB);
                struct stat st {};
                ::fstat(fd, &st);
                tempFd = fd;
                tempDev = st.st_dev;
                tempIno = st.st_ino;
                tempPath = candidate;
                return true;
            }
            err = errno;
            if (err != EEXIST) break;
        }
        fail("cannot create the video file (" + errnoText(err) + ")");
        return false;
    }

    bool openVideo() {
        const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
        if (!codec) return fail("no H.264 encoder (libx264) in this FFmpeg"), false;
        video.reset(avcodec_alloc_context3(codec));
        if (!video) return fail("out of memory"), false;
        AVCodecContext* c = video.get();
        frameRate = av_d2q(settings.frameRate, 1001000);
        int keyInterval =
            std::max(1, int(std::lround(settings.keyFrameIntervalSeconds * settings.frameRate)));
        c->width = settings.width;
        c->height = settings.height;
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        c->time_base = av_inv_q(frameRate);
        c->framerate = frameRate;
        c->bit_rate = settings.videoBitRate;
        c->gop_size = keyInterval;
        c->keyint_min = keyInterval;
        c->thread_count = settings.encoderThreads > 0 ? settings.encoderThreads : defaultEncoderThreads();
        c->color_primaries = AVCOL_PRI_BT709;
        c->color_trc = AVCOL_TRC_BT709;
        c->colorspace = AVCOL_SPC_SMPTE170M;
        c->color_range = AVCOL_RANGE_MPEG;
        if (format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        av_opt_set(c->priv_data, "preset", settings.preset.c_str(), 0);
        // Key frames exactly on the interval: players and editors seek by them, and a scene cut
        // would otherwise add one wherever the picture jumps.
        std::string params = "keyint=" + std::to_string(keyInterval) +
                             ":min-keyint=" + std::to_string(keyInterval) + ":scenecut=0";
        av_opt_set(c->priv_data, "x264-params", params.c_str(), 0);
        int err = avcodec_open2(c, codec, nullptr);
        if (err < 0) return fail("cannot start the H.264 encoder (" + avErrorText(err) + ")"), false;

        videoStream = avformat_new_stream(format.get(), nullptr);
        if (!videoStream) return fail("out of memory"), false;
        videoStream->time_base = c->time_base;
        videoStream->avg_frame_rate = frameRate;
        videoStream->r_frame_rate = frameRate;
        avcodec_parameters_from_context(videoStream->codecpar, c);

        // One picture per queue slot, and one the encoder holds back as the last picture.
        ring.resize(std::max(1, settings.queueFrames));
        for (auto& s : ring)
            if (!(s.picture = makePicture())) return fail("out of memory"), false;
        if (!(last = makePicture())) return fail("out of memory"), false;
        return true;
    }

    FramePtr makePicture() const {
        FramePtr f(av_frame_alloc());
        if (!f) return nullptr;
        f->format = AV_PIX_FMT_YUV420P;
        f->width = settings.width;
        f->height = settings.height;
        f->color_primaries = AVCOL_PRI_BT709;
        f->color_trc = AVCOL_TRC_BT709;
        f->colorspace = AVCOL_SPC_SMPTE170M;
        f->color_range = AVCOL_RANGE_MPEG;
        if (av_frame_get_buffer(f.get(), 0) < 0) return nullptr;
        return f;
    }

    // Rows [y0, y1) of the caller's pixels -> `picture`; y0 even. libyuv converts with the BT.601
    // matrix (limited range, chroma averaged over each 2 x 2 block) several times faster than
    // swscale, which is why the file's matrix tag is BT.601.
    bool convertRows(const Pending& p, int y0, int y1) {
        // Cairo's ARGB32 is libyuv's ARGB: B, G, R, A in memory on a little-endian machine.
        const auto* src = reinterpret_cast<const uint8_t*>(p.pixels) + size_t(y0) * p.stride;
        const int* ls = p.picture->linesize;
        uint8_t* const* d = p.picture->data;
        return libyuv::ARGBToI420(src, p.stride, d[0] + size_t(y0) * ls[0], ls[0],
                                  d[1] + size_t(y0 / 2) * ls[1], ls[1], d[2] + size_t(y0 / 2) * ls[2], ls[2],
                                  settings.width, y1 - y0) == 0;
    }

    // Converts stripes of frame `p` until none is left unclaimed. The thread that converts the last
    // one queues the frame for the encoder and lets the caller's pixels go.
    void convertStripes(const Pending& p) {
        const int rows = ((settings.height + kStripes - 1) / kStripes + 1) & ~1;
        for (int stripe; (stripe = stripeClaims.claim(p.generation, kStripes)) >= 0;) {
            const int y0 = stripe * rows;
            const int y1 = std::min(settings.height, y0 + rows);
            // After a failure the stripes are only counted off, so that the pixels are let go.
            if (y0 < y1 && !failed && !convertRows(p, y0, y1)) fail("cannot convert the picture");
            if (stripesLeft.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                std::lock_guard lock(mutex);
                converting = false;
                if (!failed) {
                    ++count;
                    wake.notify_one();
                }
                converted.notify_all();
                return;
            }
        }
    }

    // The committing thread: takes part in converting the pending frame, then waits until it is done.
    void finishConversion(std::unique_lock<std::mutex>& lock) {
        if (!converting) return;
        const Pending p = pending;
        lock.unlock();
        convertStripes(p);
        lock.lock();
        converted.wait(lock, [&] { return !converting; });
    }

    bool openAudio() {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!codec) return fail("no AAC encoder in this FFmpeg"), false;
        audio.reset(avcodec_alloc_context3(codec));
        if (!audio) return fail("out of memory"), false;
        AVCodecContext* c = audio.get();
        c->sample_fmt = AV_SAMPLE_FMT_FLTP;
        c->sample_rate = settings.sampleRate;
        av_channel_layout_default(&c->ch_layout, settings.channels);
        c->bit_rate = settings.audioBitRate;
        c->time_base = AVRational{1, settings.sampleRate};
        if (format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        // The fast coder sounds as good at this bit rate and takes a third of the default's time.
        av_opt_set(c->priv_data, "aac_coder", "fast", 0);
        int err = avcodec_open2(c, codec, nullptr);
        if (err < 0) return fail("cannot start the AAC encoder (" + avErrorText(err) + ")"), false;

        audioStream = avformat_new_stream(format.get(), nullptr);
        if (!audioStream) return fail("out of memory"), false;
        audioStream->time_base = c->time_base;
        avcodec_parameters_from_context(audioStream->codecpar, c);

        SwrContext* s = nullptr;
        err = swr_alloc_set_opts2(&s, &c->ch_layout, AV_SAMPLE_FMT_FLTP, c->sample_rate, &c->ch_layout,
                                  AV_SAMPLE_FMT_FLT, settings.sampleRate, 0, nullptr);
        swr.reset(s);
        if (err < 0 || swr_init(swr.get()) < 0) return fail("cannot set up the audio conversion"), false;

        int frameSize = c->frame_size > 0 ? c->frame_size : 1024;
        fifo.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, settings.channels, frameSize * 8));
        audioFrame.reset(av_frame_alloc());
        if (!fifo || !audioFrame) return fail("out of memory"), false;
        audioFrame->format = AV_SAMPLE_FMT_FLTP;
        audioFrame->nb_samples = frameSize;
        audioFrame->sample_rate = c->sample_rate;
        av_channel_layout_copy(&audioFrame->ch_layout, &c->ch_layout);
        if (av_frame_get_buffer(audioFrame.get(), 0) < 0) return fail("out of memory"), false;
        planes.assign(settings.channels, std::vector<float>(size_t(settings.sampleRate) / 10));
        planePointers.assign(settings.channels, nullptr);
        soundBlocks.resize(kSoundBlocks);
        for (auto& b : soundBlocks) b.samples.resize(size_t(kSoundBlockFrames) * settings.channels);
        return true;
    }

    bool start() {
        if (settings.width <= 0 || settings.height <= 0 || settings.width % 2 || settings.height % 2)
            return fail("the frame size " + std::to_string(settings.width) + "x" +
                        std::to_string(settings.height) + " is not even in both dimensions"),
                   false;
        if (!(settings.frameRate > 0)) return fail("the frame rate must be above 0"), false;
        if ((settings.sampleRate > 0) != (settings.channels > 0) || settings.channels > 2)
            return fail("unsupported audio format (" + std::to_string(settings.sampleRate) + " Hz, " +
                        std::to_string(settings.channels) + " channels)"),
                   false;
        if (!openTemp()) return false;

        writeCursor.fd = settings.outputFd >= 0 ? settings.outputFd : tempFd;
        readCursor.fd = writeCursor.fd;
        AVFormatContext* f = nullptr;
        if (avformat_alloc_output_context2(&f, nullptr, "mp4", nullptr) < 0 || !f)
            return fail("no MP4 muxer in this FFmpeg"), false;
        format.reset(f);
        io = makeIo(&writeCursor, true);
        if (!io) return fail("out of memory"), false;
        format->pb = io.get();
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
        format->opaque = this;
        format->io_open = &Impl::openForRead;
        format->io_close2 = &Impl::closeRead;
        format->url = av_strdup(tempPath.c_str());

        if (!openVideo()) return false;
        if (hasAudio() && !openAudio()) return false;
        packet.reset(av_packet_alloc());
        audioPacket.reset(av_packet_alloc());
        if (!packet || !audioPacket) return fail("out of memory"), false;

        AVDictionary* options = nullptr;
        if (settings.maxSeconds > 0) {
            const int frameSize = audio && audio->frame_size > 0 ? audio->frame_size : 1024;
            av_dict_set_int(&options, "moov_size", indexRoomBytes(settings, frameSize), 0);
            writeCursor.writeBackBytes = kWriteBackBytes;
        } else {
            av_dict_set(&options, "movflags", "+faststart", 0);
        }
        int err = avformat_write_header(format.get(), &options);
        av_dict_free(&options);
        if (err < 0) return failWrite("cannot start the MP4 file", err), false;

        return true;
    }

    // The muxer's faststart pass reads the file back to move the index in front of the data.
    static int openForRead(AVFormatContext* s, AVIOContext** pb, const char*, int flags, AVDictionary**) {
        auto* self = static_cast<Impl*>(s->opaque);
        if (flags & AVIO_FLAG_WRITE) return AVERROR(EPERM);
        self->readCursor.pos = 0;
        *pb = makeIo(&self->readCursor, false).release();
        return *pb ? 0 : AVERROR(ENOMEM);
    }
    static int closeRead(AVFormatContext*, AVIOContext* pb) {
        IoContextPtr owned(pb);
        return 0;
    }

    // The muxer orders the two streams' packets by time, whichever thread hands them in first.
    bool writePackets(AVCodecContext* c, AVStream* stream, AVPacket* pkt) {
        for (;;) {
            int err = avcodec_receive_packet(c, pkt);
            if (err == AVERROR(EAGAIN) || err == AVERROR_EOF) return true;
            if (err < 0) return fail("cannot encode the recording (" + avErrorText(err) + ")"), false;
            if (c == video.get() && pkt->duration == 0) pkt->duration = 1;
            av_packet_rescale_ts(pkt, c->time_base, stream->time_base);
            pkt->stream_index = stream->index;
            int ioError = 0;
            {
                std::lock_guard lock(muxMutex);
                err = av_interleaved_write_frame(format.get(), pkt);
                ioError = io->error;
            }
            if (err < 0 || ioError)
                return failWrite("cannot write the video file", err ? err : ioError), false;
        }
    }

    bool sendVideo(AVFrame* frame) {
        int err = avcodec_send_frame(video.get(), frame);
        if (err < 0) return fail("cannot encode the video (" + avErrorText(err) + ")"), false;
        if (frame) {
            ++framesWritten;
            if (const auto& tap = pictureTap())
                tap(frame->data, frame->linesize, frame->width, frame->height);
        }
        return writePackets(video.get(), videoStream, packet.get());
    }

    // libx264 copies each picture it is sent, so a sent picture is free to be reused.
    bool encodeSlot(FrameSlot& s) {
        if (s.slot <= lastEncodedSlot) return true;
        // Slots the clock skipped repeat the previous picture; before the first frame, the first.
        bool first = lastEncodedSlot < 0;
        if (!first) {
            for (int64_t k = lastEncodedSlot + 1; k < s.slot; ++k) {
                last->pts = k;
                if (!sendVideo(last.get())) return false;
            }
        }
        for (int64_t k = first ? 0 : s.slot; k <= s.slot; ++k) {
            s.picture->pts = k;
            if (!sendVideo(s.picture.get())) return false;
        }
        lastEncodedSlot = s.slot;
        // Keep this picture for the next gap; the queue slot takes the old one.
        std::swap(s.picture, last);
        return true;
    }

    bool sendAudioFrames(bool flush) {
        const int frameSize = audioFrame->nb_samples;
        while (av_audio_fifo_size(fifo.get()) >= frameSize || (flush && av_audio_fifo_size(fifo.get()) > 0)) {
            int n = std::min(frameSize, av_audio_fifo_size(fifo.get()));
            if (av_frame_make_writable(audioFrame.get()) < 0) return fail("out of memory"), false;
            audioFrame->nb_samples = n;
            av_audio_fifo_read(fifo.get(), reinterpret_cast<void**>(audioFrame->data), n);
            audioFrame->pts = audioPts;
            audioPts += n;
            int err = avcodec_send_frame(audio.get(), audioFrame.get());
            audioFrame->nb_samples = frameSize;
            if (err < 0) return fail("cannot encode the sound (" + avErrorText(err) + ")"), false;
            if (!writePackets(audio.get(), audioStream, audioPacket.get())) return false;
        }
        return true;
    }

    // Sound that was dropped keeps its place in time as silence.
    bool encodeSilence(int64_t frames) {
        for (auto& p : planes) std::fill(p.begin(), p.end(), 0.0f);
        for (int ch = 0; ch < settings.channels; ++ch)
            planePointers[ch] = reinterpret_cast<uint8_t*>(planes[ch].data());
        while (frames > 0) {
            int n = int(std::min<int64_t>(frames, int64_t(planes[0].size())));
            if (av_audio_fifo_write(fifo.get(), reinterpret_cast<void**>(planePointers.data()), n) < n)
                return fail("out of memory"), false;
            if (!sendAudioFrames(false)) return false;
            frames -= n;
        }
        return true;
    }

    bool encodeAudio(const float* interleaved, int frames, int64_t startSample) {
        if (frames <= 0) return true;
        if (audioPts < 0) audioPts = soundEnd = startSample;
        if (startSample > soundEnd && !encodeSilence(startSample - soundEnd)) return false;
        soundEnd = startSample + frames;
        if (size_t(frames) > planes[0].size())
            for (auto& p : planes) p.resize(frames);
        for (int ch = 0; ch < settings.channels; ++ch)
            planePointers[ch] = reinterpret_cast<uint8_t*>(planes[ch].data());
        const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(interleaved)};
        int got = swr_convert(swr.get(), planePointers.data(), frames, in, frames);
        if (got < 0) return fail("cannot convert the sound"), false;
        if (av_audio_fifo_write(fifo.get(), reinterpret_cast<void**>(planePointers.data()), got) < got)
            return fail("out of memory"), false;
        return sendAudioFrames(false);
    }

    bool flushAudio() {
        if (audioPts >= 0 && !sendAudioFrames(true)) return false;
        if (avcodec_send_frame(audio.get(), nullptr) < 0) return fail("cannot encode the sound"), false;
        return writePackets(audio.get(), audioStream, audioPacket.get());
    }

    // After the sound thread has ended. The last frames of a real-time recording are the ones a
    // busy encoder drops with nothing after them to fill the gap: the last picture stays up until
    // the picture reaches within a frame of the sound's end.
    bool coverTheSound() {
        if (!hasAudio() || lastEncodedSlot < 0) return true;
        const double soundSlots = double(soundEnd) * settings.frameRate / settings.sampleRate;
        while (double(lastEncodedSlot + 2) < soundSlots) {
            last->pts = ++lastEncodedSlot;
            if (!sendVideo(last.get())) return false;
        }
        return true;
    }

    // After the sound thread has ended: the muxer is ours alone.
    bool close() {
        if (!sendVideo(nullptr)) return false;
        int err = av_write_trailer(format.get());
        avio_flush(io.get());
        if (err < 0 || io->error)
            return failWrite("cannot finish the video file", err ? err : io->error), false;
        if (::fsync(writeCursor.fd) != 0 && errno != EINVAL && errno != EROFS)
            return fail("cannot write the video file (" + errnoText(errno) + ")"), false;
        return true;
    }

    // Move the finished temporary file to its name, or the first free numbered variant of it.
    bool moveIntoPlace(std::string& placed) {
        for (int n = 0; n < 1000; ++n) {
            std::string candidate = numberedPath(finalPath, n);
            if (::renameat2(AT_FDCWD, tempPath.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) == 0) {
                placed = candidate;
                tempPath.clear();
                return true;
            }
            int err = errno;
            if (err == EEXIST) continue;
            if (err == EINVAL || err == ENOSYS) {
                // A file system without no-replace renames: a hard link never replaces either.
                if (::link(tempPath.c_str(), candidate.c_str()) == 0) {
                    removeTempIfOurs();
                    placed = candidate;
                    return true;
                }
                err = errno;
                if (err == EEXIST) continue;
            }
            return fail("cannot move the finished video into place (" + errnoText(err) + ")"), false;
        }
        return fail("no free file name next to it"), false;
    }

    // Audio thread: one block of at most kSoundBlockFrames frames.
    void pushSound(const float* interleaved, int frames) {
        const uint64_t head = soundHead.load(std::memory_order_relaxed);
        while (head - soundTail.load(std::memory_order_acquire) == soundBlocks.size()) {
            if (settings.mode == Mode::Dropping) {
                droppedSound.fetch_add(frames, std::memory_order_relaxed);
                nextSoundSample += frames;
                return;
            }
            // Blocking mode is the fixed-step clock, whose frame loop mixes and may wait.
            if (failed || soundClosing) return;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        SoundBlock& b = soundBlocks[head % soundBlocks.size()];
        b.startSample = nextSoundSample;
        b.frames = frames;
        std::copy_n(interleaved, size_t(frames) * settings.channels, b.samples.data());
        nextSoundSample += frames;
        soundHead.store(head + 1, std::memory_order_release);
        soundEvents.fetch_add(1, std::memory_order_release);
        soundEvents.notify_one();
    }

    void runSound() {
        for (;;) {
            const uint32_t seen = soundEvents.load(std::memory_order_acquire);
            if (failed) return;
            const uint64_t tail = soundTail.load(std::memory_order_relaxed);
            if (tail != soundHead.load(std::memory_order_acquire)) {
                const SoundBlock& b = soundBlocks[tail % soundBlocks.size()];
                bool ok = encodeAudio(b.samples.data(), b.frames, b.startSample);
                soundTail.store(tail + 1, std::memory_order_release);
                if (!ok) return;
                continue;
            }
            // Closing is set before its event, so every block published before it has been taken.
            if (soundClosing.load(std::memory_order_acquire)) break;
            soundEvents.wait(seen, std::memory_order_acquire);
        }
        flushAudio();
    }

    void runConvert() {
        uint32_t seen = 0;
        for (;;) {
            Pending p;
            {
                std::unique_lock lock(mutex);
                convertWork.wait(
                    lock, [&] { return (converting && pending.generation != seen) || finishing || failed; });
                // A frame pending at a failure is counted off by whoever waits for its pixels.
                if (failed || !converting || pending.generation == seen) return;
                p = pending;
                seen = p.generation;
            }
            convertStripes(p);
        }
    }

    void run() {
        for (;;) {
            FrameSlot* next = nullptr;
            bool done = false;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return count > 0 || finishing || failed; });
                if (count > 0) next = &ring[head];
                done = finishing && count == 0;
            }
            if (failed) break;
            if (next) {
                bool ok = encodeSlot(*next);
                std::lock_guard lock(mutex);
                head = (head + 1) % ring.size();
                --count;
                hasRoom.notify_all();
                if (!ok) break;
                continue;
            }
            if (done) break;
        }
        if (convertThread.joinable()) convertThread.join();
        if (soundThread.joinable()) soundThread.join();
        std::string placed;
        // An empty file would still look like a video in the saved list.
        if (!failed && lastEncodedSlot < 0) fail("no frames were recorded");
        // The file stays open, and so locked against a sweep, until it has its name.
        if (!failed && coverTheSound() && close()) moveIntoPlace(placed);
        // Release the encoders before reporting, so that a caller reacting to the report finds
        // every thread and file handle of this recording gone.
        video.reset();
        audio.reset();
        format.reset();
        io.reset();
        closeTemp();
        if (failed) removeTempIfOurs();
        report(placed);
    }
};

std::unique_ptr<Mp4Recorder> Mp4Recorder::create(const std::string& finalPath, const Settings& settings,
                                                 CompletionHandler onComplete) {
    routeFfmpegLog();
    auto impl = std::make_unique<Impl>();
    impl->settings = settings;
    impl->finalPath = finalPath;
    impl->onComplete = std::move(onComplete);
    if (impl->start()) {
        Impl* p = impl.get();
        p->running = true;
        if (p->hasAudio()) p->soundThread = std::thread([p] { p->runSound(); });
        p->convertThread = std::thread([p] { p->runConvert(); });
        p->thread = std::thread([p] { p->run(); });
    } else {
        impl->format.reset();
        impl->io.reset();
        impl->closeTemp();
        impl->removeTempIfOurs();
        impl->report({});
    }
    return std::unique_ptr<Mp4Recorder>(new Mp4Recorder(std::move(impl)));
}

Mp4Recorder::Mp4Recorder(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
    std::lock_guard lock(liveMutex);
    liveRecorders().push_back(this);
}

Mp4Recorder::~Mp4Recorder() {
    {
        std::lock_guard lock(liveMutex);
        std::erase(liveRecorders(), this);
    }
    finish();
}

void Mp4Recorder::abandon(const std::string& why) {
    impl_->fail(why);
    finish();
}

int Mp4Recorder::abandonAll(const std::string& why) {
    std::lock_guard lock(liveMutex);
    int abandoned = 0;
    for (Mp4Recorder* r : liveRecorders()) {
        if (r->finished() || r->failed()) continue;
        // One already closing in the background was stopped by the user: its file is nearly
        // whole, so it is waited for rather than thrown away.
        if (r->closing()) {
            r->finish();
            continue;
        }
        r->abandon(why);
        ++abandoned;
    }
    return abandoned;
}

std::vector<std::string> Mp4Recorder::removeAbandonedFiles(const std::string& folder) {
    std::vector<std::string> removed;
    FolderLock sweeping(folder, LOCK_EX);
    DIR* d = ::opendir(folder.c_str());
    if (!d) return removed;
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (!isTemporaryName(name)) continue;
        const std::string path = folder + "/" + name;
        int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        // A lock taken here means no recording holds the file: its writer is gone.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::unlink(path.c_str()) == 0)
            removed.push_back(path);
        ::close(fd);
    }
    ::closedir(d);
    return removed;
}

void Mp4Recorder::setPictureTap(PictureTap tap) {
    pictureTap() = std::move(tap);
}

bool Mp4Recorder::commitFrame(const uint32_t* pixels, int strideBytes, int64_t timestampNs) {
    const bool taken = commitFrameInBackground(pixels, strideBytes, timestampNs);
    releasePixels();
    return taken;
}

bool Mp4Recorder::commitFrameInBackground(const uint32_t* pixels, int strideBytes, int64_t timestampNs) {
    Impl& m = *impl_;
    if (m.failed || m.finished || !m.running) return false;
    int64_t slot = std::max<int64_t>(0, std::llround(double(timestampNs) * m.settings.frameRate / 1e9));
    if (slot <= m.lastCommittedSlot) return false;
    if (m.settings.maxSeconds > 0 && slot >= std::llround(m.settings.maxSeconds * m.settings.frameRate))
        return false;
    std::unique_lock lock(m.mutex);
    // One frame converts at a time.
    m.finishConversion(lock);
    if (m.finishing || m.failed) return false;
    if (m.count == m.ring.size()) {
        if (m.settings.mode == Mode::Dropping) {
            ++m.dropped;
            return false;
        }
        m.hasRoom.wait(lock, [&] { return m.count < m.ring.size() || m.failed; });
        if (m.failed) return false;
    }
    FrameSlot& s = m.ring[(m.head + m.count) % m.ring.size()];
    // libx264 copies what it is sent, so the slot's picture is normally ours already.
    if (av_frame_make_writable(s.picture.get()) < 0) {
        lock.unlock();
        m.fail("out of memory");
        return false;
    }
    s.slot = slot;
    m.pending = {pixels, strideBytes, s.picture.get(), m.pending.generation + 1};
    m.stripesLeft.store(Impl::kStripes, std::memory_order_relaxed);
    m.stripeClaims.open(m.pending.generation);
    m.converting = true;
    m.lastCommittedSlot = slot;
    m.convertWork.notify_one();
    return true;
}

void Mp4Recorder::releasePixels() {
    Impl& m = *impl_;
    std::unique_lock lock(m.mutex);
    m.finishConversion(lock);
}

void Mp4Recorder::commitSamples(const float* interleaved, int frames, int64_t timestampNs) {
    Impl& m = *impl_;
    if (!m.hasAudio() || frames <= 0 || m.failed || m.finished || !m.running || m.soundClosing) return;
    if (m.nextSoundSample < 0)
        m.nextSoundSample =
            std::max<int64_t>(0, std::llround(double(timestampNs) * m.settings.sampleRate / 1e9));
    if (m.settings.maxSeconds > 0)
        frames = int(std::clamp<int64_t>(
            std::llround(m.settings.maxSeconds * m.settings.sampleRate) - m.nextSoundSample, 0, frames));
    while (frames > 0) {
        const int n = std::min(frames, Impl::kSoundBlockFrames);
        m.pushSound(interleaved, n);
        interleaved += size_t(n) * m.settings.channels;
        frames -= n;
    }
}

void Mp4Recorder::finish() {
    Impl& m = *impl_;
    std::lock_guard finishLock(m.finishMutex);
    if (!m.thread.joinable()) return;
    m.beginFinishing();
    m.thread.join();
}

void Mp4Recorder::finishInBackground() {
    Impl& m = *impl_;
    std::lock_guard finishLock(m.finishMutex);
    if (m.thread.joinable()) m.beginFinishing();
}

bool Mp4Recorder::closing() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->finishing;
}

bool Mp4Recorder::failed() const {
    return impl_->failed;
}
bool Mp4Recorder::finished() const {
    return impl_->finished;
}
int64_t Mp4Recorder::droppedFrames() const {
    return impl_->dropped;
}
const std::string& Mp4Recorder::finalPath() const {
    return impl_->finalPath;
}
const Mp4Recorder::Settings& Mp4Recorder::settings() const {
    return impl_->settings;
}

}  // namespace qelt
