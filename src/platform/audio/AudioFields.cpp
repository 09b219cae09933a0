/*
 * Turns the clip path in a scene file into a shared audio clip, and a clip back into its name.
 * read() passes the path to AudioAssets::clip(), which looks in a process-wide cache under a lock
 * and opens the resolved file if no live clip is found.
 */
#include "platform/audio/AudioFields.h"

#include <filesystem>
#include <map>
#include <mutex>

#ifndef QELT_ASSETS_DIR
#define QELT_ASSETS_DIR "assets"
#endif
#ifndef QELT_GENERATED_DIR
#define QELT_GENERATED_DIR "generated"
#endif

namespace qelt {

namespace {

struct ClipCache {
    std::mutex mutex;
    // Weak, so the cache does not keep a clip alive. The key is the path as written, before
    // resolve(), so two spellings of one file give two clips.
    std::map<std::string, std::weak_ptr<AudioClip>> clips;
};

ClipCache& cache() {
    static ClipCache c;
    return c;
}

}  // namespace

std::string AudioAssets::resolve(const std::string& path) {
    std::string p = path;
    const std::string var = "${QELT_GENERATED_DIR}";
    for (size_t at = p.find(var); at != std::string::npos; at = p.find(var, at)) {
        p.replace(at, var.size(), QELT_GENERATED_DIR);
        // Steps over the inserted text, so a folder name that itself held the variable would not
        // be expanded for ever.
        at += std::char_traits<char>::length(QELT_GENERATED_DIR);
    }
    if (p.empty() || p[0] == '/') return p;
    return (std::filesystem::path(QELT_ASSETS_DIR) / p).string();
}

std::shared_ptr<AudioClip> AudioAssets::clip(const std::string& path) {
    ClipCache& c = cache();
    // Held while the file is opened, so two threads asking for the same path get one clip.
    std::lock_guard lock(c.mutex);
    if (auto clip = c.clips[path].lock()) return clip;
    // Streamed like every song the player plays: a scene's clip costs its head, not its length.
    auto clip = AudioClip::openStreamed(resolve(path));
    c.clips[path] = clip;
    return clip;
}

void FieldTraits<std::shared_ptr<AudioClip>>::read(const nlohmann::json& j, std::shared_ptr<AudioClip>& v,
                                                   FieldContext& ctx) {
    if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) {
        v = nullptr;
        return;
    }
    if (!j.is_string()) ctx.fail("expected the path of an audio file");
    v = AudioAssets::clip(j.get<std::string>());
}

nlohmann::json FieldTraits<std::shared_ptr<AudioClip>>::dump(const std::shared_ptr<AudioClip>& v) {
    if (!v) return nullptr;
    return v->name();
}

}  // namespace qelt
