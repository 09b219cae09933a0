#pragma once
// Small square-ish previews of picture files, decoded a few at once on worker threads (a JPEG at a
// reduced size) and kept by path, size and modification time, so reopening the picker shows them at
// once and an edited file is decoded again.
#include <cstdint>
#include <memory>
#include <string>

namespace qelt {

class Texture;

class ThumbnailCache {
  public:
    static constexpr int kSize = 256;  // longest side of a thumbnail, pixels

    static ThumbnailCache& shared();

    ThumbnailCache();
    ~ThumbnailCache();
    ThumbnailCache(const ThumbnailCache&) = delete;
    ThumbnailCache& operator=(const ThumbnailCache&) = delete;

    // Queues `path` for decoding unless it is cached or queued already.
    void request(const std::string& path);
    // The thumbnail once decoded; nullptr while waiting, and for a file that is not a picture
    // (`failed` then says so).
    std::shared_ptr<Texture> get(const std::string& path, bool* failed = nullptr);
    // Blocks until every queued request is decoded.
    void waitIdle();
    // Forgets the requests not yet started (the picker that asked has closed); a later request of
    // one of them queues it again.
    void dropQueued();
    // Decodes done so far (tests check the cache is used).
    uint64_t decodeCount() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace qelt
