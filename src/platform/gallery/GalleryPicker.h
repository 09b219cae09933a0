#pragma once
// The phone's gallery picker as the app calls it: pick one image, and load an image file into a texture.
// On the desktop the picker is an in-app panel of thumbnails of the PNG and JPEG pictures under the
// storage root's picture folders (DCIM/, Pictures/, Download/ and their subfolders), newest first.
// Its callback runs on the main thread, in the frame the user picks or cancels.
//   GalleryPicker::GetImageFromGallery([](std::optional<std::string> path) { ... }, "Title", "image/png");
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qelt {

class Texture;

enum class GalleryPermission { Denied, Granted, ShouldAsk };

class GalleryPicker {
  public:
    // The chosen file's full path, or nullopt when the user cancelled.
    using PickCallback = std::function<void(std::optional<std::string>)>;

    // Opens the picker for one image. Granted when it opened; Denied (and no callback, ever) when
    // it cannot open, e.g. while a pick is already open. The MIME type is shown, not enforced:
    // the desktop panel offers every PNG and JPEG picture.
    static GalleryPermission GetImageFromGallery(PickCallback callback, const std::string& title,
                                                 const std::string& mime);
    // Loads a PNG or JPEG file: nullptr (one log line) when it cannot be read. maxSize > 0 halves a
    // larger picture until its longer side fits in that many pixels; <= 0 keeps the file's own size
    // (up to the texture pixel limit). The flags set Texture::readable, mipmaps and Texture::linear.
    static std::shared_ptr<Texture> LoadImageAtPath(const std::string& path, int maxSize = -1,
                                                    bool markTextureNonReadable = true,
                                                    bool generateMipmaps = true,
                                                    bool linearColorSpace = false);

    // Whether a pick is open.
    static bool isOpen();
    // Ends the open pick with `path` (nullopt: cancelled): the panel closes and the callback runs now.
    // The panel's cells and cancel control call this; so does the exporter with its --photo file,
    // handing on as `loaded` the texture LoadImageAtPath gave it for that file when it checked it:
    // the callback's LoadImageAtPath of `path` then reloads into that texture, which decodes nothing
    // while the file holds the bytes it was decoded from.
    static void answer(std::optional<std::string> path, std::shared_ptr<Texture> loaded = nullptr);

    // The pictures the panel offers: full paths, newest first (ties by path).
    static std::vector<std::string> pictures();
    // On the fixed-step clock the panel waits for its thumbnails, so a run is repeatable; the
    // window shows each thumbnail when its worker has it.
    static void setWaitForThumbnails(bool wait);
    static bool waitsForThumbnails();
    // Forgets an open pick without calling back (a fresh engine).
    static void reset();
};

}  // namespace qelt
