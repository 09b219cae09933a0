/*
 * Decodes PNG and JPEG bytes into premultiplied ARGB pixels and keeps those pixels along with
 * facts derived from them. The anonymous namespace turns bytes into a width, a height and a pixel
 * vector; adopt() then installs all three at once, so a failed decode leaves the old picture
 * alone. A version counter ties the rest together: markChanged() bumps it, and the mipmap chain,
 * the cached scans, the same-bytes shortcut and the Cairo surface compare their stored version
 * with it. Code that writes through argb() must therefore call markChanged() afterwards.
 */
#include "platform/render/Texture.h"

#include <jpeglib.h>
#include <libexif/exif-data.h>
#include <spng.h>

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string_view>

#include "platform/engine/FileBytes.h"
#include "platform/engine/Log.h"
#include "platform/render/TextureNative.h"

namespace qelt {
namespace {

// Shared by all textures and atomic, so it can be set on one thread while another decodes. It
// bounds decoded pictures only; create() and reinitialize() don't consult it.
std::atomic<int64_t> gPixelLimit{64LL * 1024 * 1024};
std::atomic<uint64_t> gDecodes{0};

// Adding 127 before dividing by 255 rounds to nearest: 100 at alpha 128 gives (12800 + 127) / 255
// = 50. No channel can end up above alpha, which premultiplied pixels require.
uint32_t premultiply(Color32 c) {
    uint32_t a = c.a;
    auto mul = [a](uint32_t v) { return (v * a + 127) / 255; };
    return (a << 24) | (mul(c.r) << 16) | (mul(c.g) << 8) | mul(c.b);
}

// Inverse of premultiply, as near as 8 bits allow: 50 at alpha 128 gives (12750 + 64) / 128 = 100
// again. At low alpha several colours share one stored value, so the original may not come back
// exactly.
Color32 unpremultiply(uint32_t p) {
    uint32_t a = p >> 24;
    // With no alpha the colour is gone and the division below would be by zero, so the result is
    // transparent black.
    if (a == 0) return {0, 0, 0, 0};
    auto div = [a](uint32_t v) {
        // The cap matters for pixels written raw with a channel above alpha; without it the
        // quotient could pass 255 and wrap in the cast.
        return static_cast<uint8_t>(std::min<uint32_t>(255, (v * 255 + a / 2) / a));
    };
    return {div((p >> 16) & 255), div((p >> 8) & 255), div(p & 255), static_cast<uint8_t>(a)};
}

// Called once the header is read and before pixel buffers are allocated, so an oversized picture
// costs no pixel memory. The parameters are 64-bit so that the product of two 32-bit sides can't
// overflow. It logs the refusal itself, so callers need not.
bool withinLimit(uint64_t width, uint64_t height) {
    if (width * height <= static_cast<uint64_t>(gPixelLimit.load())) return true;
    Log::error("cannot load picture: " + std::to_string(width) + " x " + std::to_string(height) +
               " is over the " + std::to_string(gPixelLimit.load() / (1024 * 1024)) + "-megapixel limit");
    return false;
}

// Frees the context on every return path of the decoder and encoder. Copying is deleted because
// two owners would free the same context. Creation can fail, so users test ctx first.
struct SpngCtx {
    spng_ctx* ctx;
    explicit SpngCtx(int flags) : ctx(spng_ctx_new(flags)) {}
    ~SpngCtx() { spng_ctx_free(ctx); }
    SpngCtx(const SpngCtx&) = delete;
    SpngCtx& operator=(const SpngCtx&) = delete;
};

// Returns false so that a decoder can log and fail in one statement.
bool brokenPng(int err) {
    Log::error(std::string("cannot load picture: broken PNG data (") + spng_strerror(err) + ")");
    return false;
}

// The rows box-averaged `f` x `f` (premultiplied, as downsampleHalf) as they are decoded, so a big
// picture's preview never holds the whole picture: a few previews at once stay small.
bool decodePngReduced(spng_ctx* ctx, const spng_ihdr& ihdr, int f, int& w, int& h,
                      std::vector<uint32_t>& out) {
    const int sw = int(ihdr.width), sh = int(ihdr.height);
    w = std::max(1, sw / f);
    h = std::max(1, sh / f);
    std::vector<uint8_t> row(size_t(sw) * 4);
    // sums holds four running channel totals per output pixel for the current band of rows;
    // columns holds how many source columns feed each output pixel.
    std::vector<uint32_t> sums(size_t(w) * 4, 0), columns(size_t(w), 0);
    // The last output column also takes the remainder: 10 columns with f = 4 give w = 2, fed by 4
    // and 6 columns. Dividing by these counts instead of f keeps the edge at the right brightness.
    for (int x = 0; x < sw; ++x) ++columns[size_t(std::min(x / f, w - 1))];
    out.assign(size_t(w) * h, 0);
    if (int err =
            spng_decode_image(ctx, nullptr, 0, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE))
        return brokenPng(err);
    uint32_t rows = 0;
    for (int y = 0; y < sh; ++y) {
        const int err = spng_decode_row(ctx, row.data(), row.size());
        // spng reports SPNG_EOI along with the final row, so there it means success. On an earlier
        // row it means the picture ended too soon.
        if (err && !(err == SPNG_EOI && y + 1 == sh)) return brokenPng(err);
        for (int x = 0; x < sw; ++x) {
            // Premultiplied before summing, so that the hidden colour of transparent pixels
            // doesn't bleed into the average.
            const uint32_t p = premultiply({row[x * 4], row[x * 4 + 1], row[x * 4 + 2], row[x * 4 + 3]});
            uint32_t* sum = &sums[size_t(std::min(x / f, w - 1)) * 4];
            for (int c = 0; c < 4; ++c) sum[c] += (p >> (c * 8)) & 255;
        }
        ++rows;
        const int oy = std::min(y / f, h - 1);
        // Keep summing while the next source row falls in the same output row. The min() folds
        // leftover rows into the last band, and the final source row always goes on to write its
        // band out.
        if (y + 1 < sh && std::min((y + 1) / f, h - 1) == oy) continue;
        for (int ox = 0; ox < w; ++ox) {
            // The number of source pixels in this block. Adding n / 2 below rounds the mean to
            // nearest.
            const uint32_t n = columns[size_t(ox)] * rows;
            uint32_t v = 0;
            for (int c = 0; c < 4; ++c) v |= ((sums[size_t(ox) * 4 + c] + n / 2) / n) << (c * 8);
            out[size_t(oy) * w + ox] = v;
        }
        std::fill(sums.begin(), sums.end(), 0u);
        rows = 0;
    }
    return true;
}

// `longest` > 0: box-averaged while decoding down to the size halving would reach (longest side at
// most `longest`). Interlaced files come in passes rather than rows; they are decoded whole.
bool decodePng(std::span<const uint8_t> bytes, int longest, int& w, int& h, std::vector<uint32_t>& out) {
    SpngCtx png(0);
    if (!png.ctx) return false;
    spng_set_png_buffer(png.ctx, bytes.data(), bytes.size());
    spng_ihdr ihdr{};
    if (int err = spng_get_ihdr(png.ctx, &ihdr)) return brokenPng(err);
    // Must come before the size query and the buffers below, whose sizes follow from the header's
    // dimensions.
    if (!withinLimit(ihdr.width, ihdr.height)) return false;
    if (longest > 0 && ihdr.interlace_method == SPNG_INTERLACE_NONE) {
        // Doubles f until the longest side fits: 4000 x 3000 with longest = 1000 tries 4000, 2000,
        // then 1000, so f = 4 and the result is 1000 x 750.
        int f = 1;
        while (std::max(ihdr.width, ihdr.height) / uint32_t(f) > uint32_t(longest)) f *= 2;
        return decodePngReduced(png.ctx, ihdr, f, w, h, out);
    }
    size_t size = 0;
    if (int err = spng_decoded_image_size(png.ctx, SPNG_FMT_RGBA8, &size)) return brokenPng(err);
    std::vector<uint8_t> rgba(size);
    if (int err = spng_decode_image(png.ctx, rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS))
        return brokenPng(err);
    w = static_cast<int>(ihdr.width);
    h = static_cast<int>(ihdr.height);
    out.resize(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = premultiply({rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2], rgba[i * 4 + 3]});
    return true;
}

// mgr must stay the first member: libjpeg only knows a pointer to it, and jpegErrorExit casts that
// pointer back to the whole struct to reach jump and message.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that error_exit never returns, as its default ends the process. This one saves
// the text and jumps back to the setjmp in decodeJpegRows.
void jpegErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// libjpeg's warnings ("Premature end of JPEG file") go to the engine log, not straight to stderr.
void jpegOutputMessage(j_common_ptr cinfo) {
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    Log::write(LogLevel::Debug, std::string("libjpeg: ") + text);
}

// CMYK rows to RGB rows, in place, without a colour profile: each ink takes away its share of the
// light. Adobe's files (the marker libjpeg reports) store the inks inverted, 255 for none.
void cmykToRgb(std::vector<uint8_t>& px, bool inverted) {
    const size_t n = px.size() / 4;
    // In place works because pixel i is read from bytes 4i to 4i + 3 before bytes 3i to 3i + 2 are
    // written, so a write never reaches an unread pixel.
    for (size_t i = 0; i < n; ++i) {
        int light[4];  // what each ink leaves of the light
        for (int c = 0; c < 4; ++c) light[c] = inverted ? px[i * 4 + c] : 255 - px[i * 4 + c];
        // Black dims each colour's remaining light: 204 left by cyan and 128 left by black give
        // red (204 * 128 + 127) / 255 = 102.
        for (int c = 0; c < 3; ++c) px[i * 3 + c] = uint8_t((light[c] * light[3] + 127) / 255);
    }
    px.resize(n * 3);
}

// Kept free of objects with destructors between setjmp and longjmp; `out` belongs to the caller.
// `longest` > 0 lets libjpeg decode at 1/2, 1/4 or 1/8 size while the longest side stays at least that:
// it skips most of the inverse DCT and upsampling, the bulk of a camera photo's decode.
bool decodeJpegRows(std::span<const uint8_t> bytes, int longest, int& w, int& h, std::vector<uint8_t>& out,
                    bool& overLimit, char* message) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.output_message = jpegOutputMessage;
    err.message[0] = 0;
    // Set before the first libjpeg call that can fail. Any later error lands here, where the
    // decompressor is released and the text handed to the caller.
    if (setjmp(err.jump)) {
        std::strncpy(message, err.message, JMSG_LENGTH_MAX);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    if (!withinLimit(cinfo.image_width, cinfo.image_height)) {
        // Tells the caller that withinLimit has already logged the reason.
        overLimit = true;
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // libjpeg gives CMYK (and turns YCCK into it) but no RGB from it; print work and many pictures
    // made for sharing are CMYK.
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    const size_t channels = cmyk ? 4 : 3;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    if (longest > 0) {
        const unsigned side = std::max(cinfo.image_width, cinfo.image_height);
        cinfo.scale_num = 1;
        // Starts at the strongest reduction and backs off while the result would be too small.
        // With a side of 4000 and longest = 600, 1/8 gives 500, too small, so 1/4 is used and
        // gives 1000; halvedToFit later brings that to 500. The scale must be set after the header
        // is read and before decompression starts.
        cinfo.scale_denom = 8;
        while (cinfo.scale_denom > 1 && side / cinfo.scale_denom < unsigned(longest)) cinfo.scale_denom /= 2;
    }
    jpeg_start_decompress(&cinfo);
    // The output size is known only after jpeg_start_decompress, since it depends on the scale
    // chosen above.
    w = static_cast<int>(cinfo.output_width);
    h = static_cast<int>(cinfo.output_height);
    out.resize(static_cast<size_t>(w) * h * channels);
    // Each jpeg_read_scanlines call advances output_scanline, which both ends the loop and picks
    // the destination row.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out.data() + static_cast<size_t>(cinfo.output_scanline) * w * channels;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    // Copied out because the conversion runs after cinfo is destroyed, when no libjpeg error can
    // jump across it.
    const bool inverted = cinfo.saw_Adobe_marker;
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    if (cmyk) cmykToRgb(out, inverted);
    return true;
}

// The EXIF orientation tag (1..8) of JPEG bytes; 1 (as stored) when there is none.
int exifOrientation(std::span<const uint8_t> bytes) {
    std::unique_ptr<ExifData, decltype(&exif_data_unref)> exif(
        exif_data_new_from_data(bytes.data(), static_cast<unsigned int>(bytes.size())), &exif_data_unref);
    if (!exif) return 1;
    ExifEntry* entry = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    // The format and count are checked because exif_get_short reads two bytes of the entry's data;
    // any other shape counts as no orientation.
    if (!entry || entry->format != EXIF_FORMAT_SHORT || entry->components < 1) return 1;
    const int value = exif_get_short(entry->data, exif_data_get_byte_order(exif.get()));
    return value >= 1 && value <= 8 ? value : 1;
}

// Turns stored pixels (top-down rows) upright as EXIF orientation `o` says: 2 mirrored, 3 half turn,
// 4 flipped, 5 transposed, 6 stored a quarter turn anticlockwise, 7 transversed, 8 a quarter turn clockwise.
void orientUpright(int o, int& w, int& h, std::vector<uint32_t>& px) {
    if (o == 1) return;
    // Orientations 5 to 8 exchange rows and columns, so width and height swap.
    const bool swaps = o >= 5;
    const int ow = swaps ? h : w, oh = swaps ? w : h;
    std::vector<uint32_t> out(px.size());
    for (int y = 0; y < oh; ++y)
        for (int x = 0; x < ow; ++x) {
            int sx = x, sy = y;
            switch (o) {
                case 2:
                    sx = w - 1 - x;
                    break;
                case 3:
                    sx = w - 1 - x, sy = h - 1 - y;
                    break;
                case 4:
                    sy = h - 1 - y;
                    break;
                case 5:
                    sx = y, sy = x;
                    break;
                case 6:
                    sx = y, sy = h - 1 - x;
                    break;
                case 7:
                    sx = w - 1 - y, sy = h - 1 - x;
                    break;
                case 8:
                    sx = w - 1 - y, sy = x;
                    break;
            }
            out[size_t(y) * ow + x] = px[size_t(sy) * w + sx];
        }
    w = ow;
    h = oh;
    px = std::move(out);
}

// Turns rows into pixels, then upright, so the w and h handed back may be swapped from the stored
// ones. JPEG has no alpha, so every pixel is opaque and needs no premultiplying.
bool decodeJpeg(std::span<const uint8_t> bytes, int longest, int& w, int& h, std::vector<uint32_t>& out) {
    std::vector<uint8_t> rgb;
    bool overLimit = false;
    char message[JMSG_LENGTH_MAX] = {0};
    if (!decodeJpegRows(bytes, longest, w, h, rgb, overLimit, message)) {
        if (!overLimit) Log::error(std::string("cannot load picture: broken JPEG data (") + message + ")");
        return false;
    }
    out.resize(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] =
            0xff000000u | (uint32_t(rgb[i * 3]) << 16) | (uint32_t(rgb[i * 3 + 1]) << 8) | rgb[i * 3 + 2];
    orientUpright(exifOrientation(bytes), w, h, out);
    return true;
}

// PNG or JPEG bytes to upright premultiplied pixels; `longest` > 0 asks for a reduced decode.
bool decodeImage(std::span<const uint8_t> bytes, int longest, int& w, int& h, std::vector<uint32_t>& out) {
    // Counted before the format is known, so failed and unrecognised input counts too; loads that
    // loadImage skips don't.
    ++gDecodes;
    static constexpr uint8_t kPng[] = {0x89, 'P', 'N', 'G'};
    // The type is told from the leading bytes, never from a file name. Only the first four are
    // compared here; spng checks the rest of the signature.
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPng, 4) == 0)
        return decodePng(bytes, longest, w, h, out);
    if (bytes.size() >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff)
        return decodeJpeg(bytes, longest, w, h, out);
    Log::error("cannot load picture: not a PNG or JPEG image");
    return false;
}

}  // namespace

// The surface reads the texture's own pixels without a copy and is kept in native() between calls.
// It is made again when the pixel address or size changes, as after adopt().
cairo_surface_t* textureSurface(const Texture& texture) {
    auto& n = texture.native();
    const void* data = texture.argb();
    if (n.surface && (n.data != data || n.width != texture.width() || n.height != texture.height()))
        n.release();
    if (!n.surface) {
        n.surface = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(texture.argb())), CAIRO_FORMAT_ARGB32,
            texture.width(), texture.height(), texture.stride());
        n.data = data;
        n.width = texture.width();
        n.height = texture.height();
        n.version = texture.version();
    } else if (n.version != texture.version()) {
        // Same buffer, new contents: Cairo must be told that the pixels were written behind its
        // back, or it may go on using what it derived from the old ones.
        cairo_surface_mark_dirty(n.surface);
        n.version = texture.version();
    }
    return n.surface;
}

std::shared_ptr<Texture> Texture::create(int width, int height) {
    return std::make_shared<Texture>(width, height);
}

std::shared_ptr<Texture> Texture::fromFile(const std::string& path) {
    // The 1 x 1 size is a placeholder; a successful load replaces it.
    auto t = create(1, 1);
    if (!t->loadFile(path)) return nullptr;
    return t;
}

std::shared_ptr<Texture> Texture::previewFromFile(const std::string& path, int longest) {
    auto t = create(1, 1);
    if (!t->loadFile(path, longest)) return nullptr;
    // The reduced decode of a JPEG can still be larger than asked, as its scale stops at the last
    // size not below longest. Halving finishes the job.
    return halvedToFit(std::move(t), longest);
}

Texture::Texture(int width, int height) : native_(std::make_unique<Native>()) {
    reinitialize(width, height);
}

// Defined here rather than in the header because destroying the unique_ptr needs the full
// definition of Native.
Texture::~Texture() = default;

Texture::Native& Texture::native() const {
    return *native_;
}

// Every replacement of size and pixels together passes through here. markChanged() must precede
// the mipmap rebuild, because the chain records the version it was built from.
void Texture::adopt(int width, int height, std::vector<uint32_t>&& pixels) {
    width_ = width;
    height_ = height;
    pixels_ = std::move(pixels);
    markChanged();
    if (mipmapped_) markMipmapsChanged();
}

// On an odd side above 1 the last row or column is left out: width 5 gives 2, made from columns 0
// to 3. On a side of 1 the clamps read the same row or column twice, so the mean still has four
// samples.
void downsampleHalf(const Texture& src, Texture& dst) {
    int w = std::max(1, src.width() / 2), h = std::max(1, src.height() / 2);
    // A destination of the right size keeps its buffer, so repeated rebuilds don't allocate.
    if (dst.width() != w || dst.height() != h) dst.reinitialize(w, h);
    int sw = src.width(), sh = src.height();
    for (int y = 0; y < h; ++y) {
        const uint32_t* r0 = src.argb() + size_t(std::min(2 * y, sh - 1)) * sw;
        const uint32_t* r1 = src.argb() + size_t(std::min(2 * y + 1, sh - 1)) * sw;
        uint32_t* out = dst.argb() + size_t(y) * w;
        for (int x = 0; x < w; ++x) {
            int x0 = std::min(2 * x, sw - 1), x1 = std::min(2 * x + 1, sw - 1);
            uint32_t a = r0[x0], b = r0[x1], c = r1[x0], d = r1[x1];
            uint32_t v = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                uint32_t sum =
                    ((a >> shift) & 255) + ((b >> shift) & 255) + ((c >> shift) & 255) + ((d >> shift) & 255);
                v |= ((sum + 2) / 4) << shift;
            }
            out[x] = v;
        }
    }
    dst.markChanged();
}

// longest must be at least 1, because a side never shrinks below 1. Each pass lets go of the
// previous, larger copy unless the caller holds it.
std::shared_ptr<Texture> halvedToFit(std::shared_ptr<Texture> t, int longest) {
    while (std::max(t->width(), t->height()) > longest) {
        auto half = Texture::create(1, 1);
        downsampleHalf(*t, *half);
        half->name = t->name;
        t = std::move(half);
    }
    return t;
}

void Texture::generateMipmaps() {
    mipmapped_ = true;
    markMipmapsChanged();
}

// Counts the halvings down to 1 x 1, then makes each level from the one above it. 8 x 3 has three
// levels: 4 x 1, 2 x 1 and 1 x 1. A 1 x 1 texture has none.
void Texture::markMipmapsChanged() {
    size_t levels = 0;
    for (int w = width_, h = height_; w > 1 || h > 1; w = std::max(1, w / 2), h = std::max(1, h / 2))
        ++levels;
    mips_.resize(levels);
    for (size_t i = 0; i < levels; ++i) {
        // Existing level objects are reused, so a mipmap someone still holds takes on the new
        // pixels.
        if (!mips_[i]) mips_[i] = create(1, 1);
        downsampleHalf(i == 0 ? *this : *mips_[i - 1], *mips_[i]);
    }
    mipsVersion_ = version_;
}

// The lower bound of 1 ensures there is at least one pixel, which the clamps in getPixel and
// downsampleHalf rely on.
void Texture::reinitialize(int width, int height) {
    width = std::max(1, width);
    height = std::max(1, height);
    adopt(width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, 0u));
}

// The mipmap chain isn't rebuilt here; it turns stale until markMipmapsChanged().
void Texture::fill(Color32 color) {
    std::fill(pixels_.begin(), pixels_.end(), premultiply(color));
    markChanged();
}

// Premultiplied white has all its channels equal to alpha: 0x80808080 passes, 0x80800000 (red)
// fails. Fully transparent pixels pass as well. Versions in use start above 0, so the cache's
// initial 0 never counts as current.
bool Texture::whiteOnly() const {
    if (whiteVersion_ == version_) return white_;
    white_ = std::all_of(pixels_.begin(), pixels_.end(), [](uint32_t v) {
        uint32_t a = v >> 24;
        return ((v >> 16) & 255) == a && ((v >> 8) & 255) == a && (v & 255) == a;
    });
    whiteVersion_ = version_;
    return white_;
}

bool Texture::opaque() const {
    if (opaqueVersion_ == version_) return opaque_;
    opaque_ = std::all_of(pixels_.begin(), pixels_.end(), [](uint32_t v) { return (v >> 24) == 255; });
    opaqueVersion_ = version_;
    return opaque_;
}

const std::vector<uint8_t>& Texture::seeThroughTiles() const {
    if (tilesVersion_ == version_) return seeThrough_;
    // Rounded up so that partial tiles at the edges count: 100 x 40 gives 4 x 2 tiles, the last
    // column only 4 pixels wide.
    const int across = tilesAcross(), down = (height_ + kTile - 1) / kTile;
    // Every tile starts as see-through, and one pixel with any alpha clears it for good.
    seeThrough_.assign(size_t(across) * down, 1);
    for (int y = 0; y < height_; ++y) {
        const uint32_t* row = pixels_.data() + size_t(y) * width_;
        uint8_t* tiles = seeThrough_.data() + size_t(y / kTile) * across;
        for (int x = 0; x < width_; ++x)
            if (row[x] >> 24) tiles[x / kTile] = 0;
    }
    tilesVersion_ = version_;
    return seeThrough_;
}

// With kSettledAsks at 3, the first two calls for a version return null and the third scans. The
// count stops at 3, and a new version starts it again.
const std::vector<uint8_t>* Texture::settledSeeThroughTiles() const {
    if (askedVersion_ != version_) askedVersion_ = version_, asks_ = 0;
    if (asks_ < kSettledAsks) ++asks_;
    return asks_ < kSettledAsks ? nullptr : &seeThroughTiles();
}

// Compares premultiplied values, alpha included. Looking only right and down visits each
// neighbouring pair once; a 1 x 1 texture gives 0.
int Texture::steepestStep() const {
    if (stepVersion_ == version_) return step_;
    auto diff = [](uint32_t a, uint32_t b) {
        int d = 0;
        for (int shift = 0; shift < 32; shift += 8)
            d = std::max(d, std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)));
        return d;
    };
    int steepest = 0;
    for (int y = 0; y < height_; ++y) {
        const uint32_t* row = pixels_.data() + size_t(y) * width_;
        for (int x = 0; x < width_; ++x) {
            if (x + 1 < width_) steepest = std::max(steepest, diff(row[x], row[x + 1]));
            if (y + 1 < height_) steepest = std::max(steepest, diff(row[x], row[x + width_]));
        }
    }
    step_ = steepest;
    stepVersion_ = version_;
    return step_;
}

// Does no work beyond the bump; each cache finds the mismatch when it is next asked.
void Texture::markChanged() {
    ++version_;
}

void Texture::setPixelLimit(int64_t pixels) {
    // At least 1, so the cast to unsigned in withinLimit never sees a negative number.
    gPixelLimit = std::max<int64_t>(1, pixels);
}
int64_t Texture::pixelLimit() {
    return gPixelLimit;
}
uint64_t Texture::decodeCount() {
    return gDecodes;
}

bool Texture::loadImage(std::span<const uint8_t> bytes) {
    const size_t hash =
        std::hash<std::string_view>{}({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    // The version must match as well as the bytes: after a fill or setPixels32 the same file has
    // to be decoded again to restore its picture.
    if (decodedVersion_ == version_ && decodedSize_ == bytes.size() && decodedHash_ == hash) {
        readable = true;
        return true;
    }
    int w = 0, h = 0;
    std::vector<uint32_t> pixels;
    if (!decodeImage(bytes, 0, w, h, pixels)) return false;
    adopt(w, h, std::move(pixels));
    readable = true;
    decodedSize_ = bytes.size();
    decodedHash_ = hash;
    // Recorded after adopt(), which bumps the version; taken earlier, it would never match.
    decodedVersion_ = version_;
    return true;
}

bool Texture::loadFile(const std::string& path, int longest) {
    std::vector<uint8_t> bytes;
    if (std::string why; !readAllBytes(path, bytes, why)) {
        Log::error("cannot load picture: " + why + ": " + path);
        return false;
    }
    // A reduced decode is not the bytes' picture, so it leaves loadImage's same-bytes shortcut unset.
    int w = 0, h = 0;
    std::vector<uint32_t> pixels;
    // loadImage installs its own pixels, so only the reduced path has to adopt them below. That
    // adopt() bumps the version, which also retires any earlier full decode's shortcut.
    const bool ok = longest > 0 ? decodeImage(bytes, longest, w, h, pixels) : loadImage(bytes);
    if (ok && longest > 0) {
        adopt(w, h, std::move(pixels));
        readable = true;
    }
    if (!ok) {
        Log::error("cannot load picture: " + path);
        return false;
    }
    name = path;
    return true;
}

std::vector<uint8_t> Texture::encodeToPng() const {
    std::vector<uint8_t> rgba(pixels_.size() * 4);
    for (size_t i = 0; i < pixels_.size(); ++i) {
        Color32 c = unpremultiply(pixels_[i]);
        // Color32 is four bytes in r, g, b, a order, just what SPNG_FMT_RGBA8 expects. Rows are
        // top-down in both, so no flip is needed.
        std::memcpy(&rgba[i * 4], &c, 4);
    }
    SpngCtx png(SPNG_CTX_ENCODER);
    if (!png.ctx) return {};
    spng_set_option(png.ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = static_cast<uint32_t>(width_);
    ihdr.height = static_cast<uint32_t>(height_);
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    spng_set_ihdr(png.ctx, &ihdr);
    if (int err = spng_encode_image(png.ctx, rgba.data(), rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE)) {
        Log::error(std::string("cannot encode PNG: ") + spng_strerror(err));
        return {};
    }
    size_t len = 0;
    int err = 0;
    void* buf = spng_get_png_buffer(png.ctx, &len, &err);
    if (!buf) return {};
    // The buffer from spng_get_png_buffer belongs to the caller and must go to free(); it is
    // released once the bytes are copied out.
    std::unique_ptr<void, decltype(&std::free)> owned(buf, &std::free);
    auto* p = static_cast<const uint8_t*>(buf);
    return std::vector<uint8_t>(p, p + len);
}

std::vector<Color32> Texture::getPixels32() const {
    if (!readable)
        throw std::runtime_error("cannot read the pixels of " + name + ": the texture is not readable");
    std::vector<Color32> out(pixels_.size());
    for (int y = 0; y < height_; ++y) {
        // Flips the rows: with height 3, output row 0 reads stored row 2.
        const uint32_t* src = pixels_.data() + static_cast<size_t>(height_ - 1 - y) * width_;
        Color32* dst = out.data() + static_cast<size_t>(y) * width_;
        for (int x = 0; x < width_; ++x) dst[x] = unpremultiply(src[x]);
    }
    return out;
}

bool Texture::setPixels32(std::span<const Color32> pixels) {
    if (!readable)
        throw std::runtime_error("cannot write the pixels of " + name + ": the texture is not readable");
    // Checked before anything is written, so a refused call leaves the picture whole.
    if (pixels.size() != pixels_.size()) {
        Log::error("cannot set pixels: " + std::to_string(pixels.size()) + " given for a " +
                   std::to_string(width_) + " x " + std::to_string(height_) + " texture");
        return false;
    }
    for (int y = 0; y < height_; ++y) {
        const Color32* src = pixels.data() + static_cast<size_t>(y) * width_;
        uint32_t* dst = pixels_.data() + static_cast<size_t>(height_ - 1 - y) * width_;
        // Colour under zero alpha is lost here: {200, 100, 50, 0} reads back as {0, 0, 0, 0}.
        for (int x = 0; x < width_; ++x) dst[x] = premultiply(src[x]);
    }
    markChanged();
    return true;
}

// Coordinates outside the picture give the nearest edge pixel: x = -5 reads column 0.
Color32 Texture::getPixel(int x, int y) const {
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    return unpremultiply(pixels_[static_cast<size_t>(height_ - 1 - y) * width_ + x]);
}

}  // namespace qelt
