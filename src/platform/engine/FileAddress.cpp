#include "platform/engine/FileAddress.h"

namespace qelt {

std::optional<std::string> pathInFileAddress(std::string_view address) {
    constexpr std::string_view kScheme = "file://";
    if (!address.starts_with(kScheme)) return std::nullopt;
    return std::string(address.substr(kScheme.size()));
}

}  // namespace qelt
