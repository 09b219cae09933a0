#pragma once
// Scene-file field type of audio: a clip named by its file path.
//   { "type": "AudioSource", "clip": "${QELT_GENERATED_DIR}/demo_song.wav" }
// "${QELT_GENERATED_DIR}" is the build's folder of generated files; a relative path is taken under the
// assets folder, an absolute one as it stands. "" or null is no clip.
#include <memory>
#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/engine/FieldTraits.h"

namespace qelt {

namespace AudioAssets {
// The file a clip path names.
std::string resolve(const std::string& path);
// The clip, streamed, shared by every field that names the same path while one of them holds it.
// A file that does not decode gives an empty clip (and one log line).
std::shared_ptr<AudioClip> clip(const std::string& path);
}  // namespace AudioAssets

template <>
struct FieldTraits<std::shared_ptr<AudioClip>> {
    static void read(const nlohmann::json& j, std::shared_ptr<AudioClip>& v, FieldContext& ctx);
    static void copy(const std::shared_ptr<AudioClip>& from, std::shared_ptr<AudioClip>& to,
                     const CloneMap&) {
        to = from;
    }
    static nlohmann::json dump(const std::shared_ptr<AudioClip>& v);
    static void bindName(std::shared_ptr<AudioClip>&, const char*) {}
};

}  // namespace qelt
