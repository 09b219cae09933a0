#include "platform/engine/FileBytes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/engine/FileKind.h"

namespace qelt {

bool readAllBytes(const std::string& path, std::vector<uint8_t>& bytes, std::string& why) {
    bytes.clear();
    // A folder cannot be read as one, and a fifo or a device would block or never end.
    if (why = notARegularFile(path); !why.empty()) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = errno == EACCES ? "permission denied"
                              : std::string("the file cannot be opened (") + std::strerror(errno) + ")";
        return false;
    }
    const off_t size = ::lseek(fd, 0, SEEK_END);
    bool ok = size >= 0 && ::lseek(fd, 0, SEEK_SET) == 0;
    if (ok) bytes.resize(size_t(size));
    size_t got = 0;
    while (ok && got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;  // a file that shrank while being read keeps what was there
        got += size_t(n);
    }
    ::close(fd);
    if (!ok) {
        bytes.clear();
        why = "reading failed";
        return false;
    }
    bytes.resize(got);
    return true;
}

}  // namespace qelt
