#include "bridge/commands/bundle_type.h"

#include "config/naming.h"

#include <algorithm>

namespace kole::bridge {

namespace {

constexpr std::size_t marker_length = naming::bundle_stamp_prefix.size() + 3;

struct Marker {
    char text[marker_length + 1];
};

constexpr Marker unstamped_marker()
{
    Marker marker {};
    std::copy(naming::bundle_stamp_prefix.begin(), naming::bundle_stamp_prefix.end(), marker.text);
    std::copy_n("UNK", 3, marker.text + naming::bundle_stamp_prefix.size());
    return marker;
}

// Sits in the executable's read-only data, where the stamping step overwrites the
// code. Volatile, so that reads see the stamped bytes and not the compiled-in ones.
[[gnu::used]] const volatile Marker stamp = unstamped_marker();

}  // namespace

std::optional<std::string> bundle_type_of(std::string_view marker)
{
    if (marker.size() != marker_length || !marker.starts_with(naming::bundle_stamp_prefix))
        return std::nullopt;
    const auto code = marker.substr(naming::bundle_stamp_prefix.size());
    if (code == "DEB")
        return "deb";
    if (code == "RPM")
        return "rpm";
    if (code == "APP")
        return "appimage";
    if (code == "MSI")
        return "msi";
    if (code == "NSS")
        return "nsis";
    return std::nullopt;
}

std::optional<std::string> bundle_type()
{
    std::string marker(marker_length, '\0');
    for (std::size_t i = 0; i < marker_length; ++i)
        marker[i] = stamp.text[i];
    return bundle_type_of(marker);
}

}  // namespace kole::bridge
