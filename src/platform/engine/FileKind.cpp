/*
 * Turns what stat and std::filesystem report into short phrases for messages. An empty string from
 * notARegularFile means success, while makeFolder returns a flag and sets `why` only on failure.
 * Both describe the path at the time of the call, so a later open can still fail.
 */
#include "platform/engine/FileKind.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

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

bool makeFolder(const std::string& folder, std::string& why) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return true;
    // symlink_status does not follow links, so a dangling link counts as existing and stops here.
    if (fs::exists(fs::symlink_status(folder, ec))) {
        why = folder + " is a file, not a folder";
        return false;
    }
    if (fs::create_directories(folder, ec)) return true;
    // A file somewhere above it is named as such, not as the system's "Not a directory".
    std::error_code probe;
    // For "/a/b/c" this checks "/a/b", then "/a", and ends at "/", which is its own parent. The
    // separate `probe` keeps the creation error in `ec` for the message below.
    for (fs::path up = fs::path(folder).parent_path(); !up.empty() && up != up.parent_path();
         up = up.parent_path())
        if (fs::exists(fs::symlink_status(up, probe)) && !fs::is_directory(up, probe)) {
            why = "cannot create " + folder + ": " + up.string() + " is a file, not a folder";
            return false;
        }
    why = "cannot create " + folder + ": " + (ec ? ec.message() : "unknown reason");
    return false;
}

}  // namespace qelt
