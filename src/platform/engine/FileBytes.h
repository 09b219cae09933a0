#pragma once
// Whole-file reads: a picture or any other file read into memory in one go.
#include <cstdint>
#include <string>
#include <vector>

namespace qelt {

// Replaces `bytes` with the whole contents of `path`, read at the file's size in one call (a 100 MB
// photo in a fraction of a second). False with the reason in words in `why` when it cannot be read
// ("no such file", "a folder, not a file", ... as notARegularFile says; "permission denied",
// "the file cannot be opened (...)", "reading failed"); `bytes` is then empty.
bool readAllBytes(const std::string& path, std::vector<uint8_t>& bytes, std::string& why);

}  // namespace qelt
