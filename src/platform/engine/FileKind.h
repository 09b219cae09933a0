#pragma once
// Names what a path is when it is not what it should be: a song, a picture or a scene must be a
// regular file, a folder to write in must be a folder, and a message should say what was given.
#include <string>

namespace qelt {

// Empty for a regular file (symbolic links followed); otherwise what the path is, in words for a
// message: "no such file", "a folder, not a file", "a named pipe (fifo), not a file", ...
std::string notARegularFile(const std::string& path);

// Creates `folder` (and its parents) unless it is one; false with the reason in words when it
// cannot be: "<folder> is a file, not a folder", "cannot create <folder>: Read-only file system".
bool makeFolder(const std::string& folder, std::string& why);

}  // namespace qelt
