#pragma once
// The effect roots the app ships: one template file each under assets/templates/effects/, by name.
// Header-only, so the effect benchmarks use it as well as the tests.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace qelt::test {

// The roots' names (file names without ".json"), sorted.
inline std::vector<std::string> effectRootFiles() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(QELT_ASSETS_DIR) /
                                                                 "templates" / "effects"))
        if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace qelt::test
