#pragma once

// The system's own text for an error code, for the messages the shell reports.

#include <cstdint>
#include <string>

namespace kole::platform::win32 {

// The text for an HRESULT (a Win32 error code wrapped in HRESULT_FROM_WIN32 gives
// the same text as the bare code). Codes the system has no text for read
// "unknown error 0x…".
std::string hresult_text(std::int32_t hresult);

// The text for a Win32 error code, GetLastError()'s by default.
std::string last_error_text(std::uint32_t code);
std::string last_error_text();

}  // namespace kole::platform::win32
