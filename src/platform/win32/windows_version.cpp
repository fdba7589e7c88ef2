/*
 * Reads the Windows version through RtlGetVersion, which, unlike GetVersionEx, does not depend on
 * the program's manifest; the library and the function pointer are looked up once and kept.
 */
#include "platform/win32/windows_version.h"

#include "platform/win32/native_library.h"

namespace kole::platform::win32 {

namespace {

using RtlGetVersionFunction = LONG WINAPI(OSVERSIONINFOW*);

}  // namespace

WindowsVersion windows_version()
{
    static const auto ntdll = NativeLibrary::load_system(L"ntdll.dll");
    static auto* const get_version = ntdll.symbol<RtlGetVersionFunction>("RtlGetVersion");
    OSVERSIONINFOW info {};
    // RtlGetVersion requires the size beforehand; a missing function or non-zero status gives a
    // default result.
    info.dwOSVersionInfoSize = sizeof info;
    if (!get_version || get_version(&info) != 0)
        return {};
    return {static_cast<std::uint32_t>(info.dwMajorVersion), static_cast<std::uint32_t>(info.dwMinorVersion),
            static_cast<std::uint32_t>(info.dwBuildNumber)};
}

}  // namespace kole::platform::win32
