#pragma once

#include <string_view>

namespace kole::config {

// The text of the hosted application's base URL as compiled into this executable.
// The release executable always answers the hosted address; only the test executable
// may take a loopback address from KOLE_TEST_FRONTEND_URL.
std::string_view frontend_url_text();

}  // namespace kole::config
