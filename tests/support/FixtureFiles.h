#pragma once
// Fixture files shared by test processes that run in parallel: each is made under a temporary name
// and renamed into place, so no process ever reads another's half-written file.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace qelt::test {

// Runs ffmpeg with `args` (quiet, overwriting) to make `output` unless it exists. True on success.
inline bool makeWithFfmpeg(const std::string& args, const std::string& output) {
    namespace fs = std::filesystem;
    if (fs::exists(output)) return true;
    fs::path out(output);
    fs::create_directories(out.parent_path());
    fs::path partial =
        out.parent_path() / ("partial-" + std::to_string(::getpid()) + "-" + out.filename().string());
    std::string cmd =
        "ffmpeg -nostdin -hide_banner -loglevel error -y " + args + " '" + partial.string() + "'";
    if (std::system(cmd.c_str()) != 0) {
        std::error_code ec;
        fs::remove(partial, ec);
        return false;
    }
    fs::rename(partial, out);
    return true;
}

}  // namespace qelt::test
