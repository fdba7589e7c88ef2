#pragma once

namespace kole::config {

// Whether the web view captures from the engine's mock cameras, microphones and
// screens instead of the machine's. Only the test executable does, so that its
// end-to-end tests need no hardware; the release executable never does.
bool mock_capture_devices();

}  // namespace kole::config
