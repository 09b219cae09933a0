#pragma once
// The one reading of a "file://" address: the path is everything after the scheme, taken as it
// stands (no percent-decoding, so "#", "%", spaces and any script in a file name work; "file:///x"
// is "/x").
#include <optional>
#include <string>
#include <string_view>

namespace qelt {

// The path in a "file://" address; nothing when `address` is not one.
std::optional<std::string> pathInFileAddress(std::string_view address);

}  // namespace qelt
