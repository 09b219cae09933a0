#include "platform/engine/FileBytes.h"

#include <fstream>

#include "platform/engine/FileKind.h"

namespace qelt {

bool readAllBytes(const std::string& path, std::vector<uint8_t>& bytes, std::string& why) {
    bytes.clear();
    // A folder throws from the stream, and a fifo or a device would block or never end.
    if (why = notARegularFile(path); !why.empty()) return false;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? std::streamoff(in.tellg()) : -1;
    if (size < 0) {
        why = "the file cannot be opened";
        return false;
    }
    in.seekg(0);
    bytes.resize(size_t(size));
    in.read(reinterpret_cast<char*>(bytes.data()), size);
    // A file that shrank while being read keeps what was there.
    bytes.resize(size_t(in.gcount()));
    if (in.bad()) {
        bytes.clear();
        why = "reading failed";
        return false;
    }
    return true;
}

}  // namespace qelt
