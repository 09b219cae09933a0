#pragma once
// Pictures made for the photo tests: ffmpeg test patterns, and JPEGs carrying an EXIF orientation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace qelt::test {

// A still of ffmpeg's `source` (e.g. "testsrc2=size=640x480") written to `path` (.png or .jpg).
inline void makePicture(const std::filesystem::path& path, const std::string& source) {
    std::filesystem::create_directories(path.parent_path());
    const std::string cmd =
        "ffmpeg -loglevel error -y -f lavfi -i " + source + " -frames:v 1 '" + path.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

// `jpeg` with an EXIF block holding only Orientation = `orientation`, spliced in after its start marker.
inline void writeWithOrientation(const std::filesystem::path& jpeg, const std::filesystem::path& out,
                                 int orientation) {
    std::ifstream in(jpeg, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // "Exif\0\0", a big-endian TIFF header, one IFD with one SHORT entry (tag 0x0112), no next IFD.
    const std::vector<uint8_t> tiff = {'M',  'M',  0, 42, 0, 0, 0, 8, 0, 1,
                                       0x01, 0x12, 0, 3,  0, 0, 0, 1, 0, uint8_t(orientation),
                                       0,    0,    0, 0,  0, 0};
    std::vector<uint8_t> app1 = {0xff, 0xe1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    app1.insert(app1.end(), tiff.begin(), tiff.end());
    const size_t length = app1.size() - 2;
    app1[2] = uint8_t(length >> 8);
    app1[3] = uint8_t(length & 255);
    bytes.insert(bytes.begin() + 2, app1.begin(), app1.end());
    std::ofstream(out, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace qelt::test
