#include "platform/engine/FileKind.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace qelt {

std::string notARegularFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        switch (errno) {
            case ENOENT:
            case ENOTDIR:
                return "no such file";
            case ELOOP:
                return "a loop of symbolic links, not a file";
            case EACCES:
                return "permission denied";
            default:
                return std::strerror(errno);
        }
    }
    if (S_ISREG(st.st_mode)) return {};
    if (S_ISDIR(st.st_mode)) return "a folder, not a file";
    if (S_ISFIFO(st.st_mode)) return "a named pipe (fifo), not a file";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device, not a file";
    if (S_ISSOCK(st.st_mode)) return "a socket, not a file";
    return "not a regular file";
}

}  // namespace qelt
