#pragma once
// Names what a path is when it is not a file that can be read as a whole: a song, a picture or a
// scene must be a regular file, and a message should say what was given instead.
#include <string>

namespace qelt {

// Empty for a regular file (symbolic links followed); otherwise what the path is, in words for a
// message: "no such file", "a folder, not a file", "a named pipe (fifo), not a file", ...
std::string notARegularFile(const std::string& path);

}  // namespace qelt
