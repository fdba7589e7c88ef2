#pragma once

// Owning wrappers for the Win32 handles the backend holds: each closes its handle
// with the matching function, once.

#include "platform/win32/windows_headers.h"

#include <memory>
#include <type_traits>

namespace kole::platform::win32 {

template<typename Handle, auto close>
struct HandleCloser {
    using pointer = Handle;
    void operator()(Handle handle) const
    {
        if (handle)
            close(handle);
    }
};

template<typename Handle, auto close>
using UniqueHandle = std::unique_ptr<std::remove_pointer_t<Handle>, HandleCloser<Handle, close>>;

// Plain functions of ours, because the addresses of dllimported functions are not
// constants a template can hold.
inline void destroy_window(HWND handle) { DestroyWindow(handle); }
inline void destroy_icon(HICON handle) { DestroyIcon(handle); }
inline void free_library(HMODULE handle) { FreeLibrary(handle); }
inline void close_handle(HANDLE handle) { CloseHandle(handle); }
inline void close_registry_key(HKEY handle) { RegCloseKey(handle); }

using UniqueWindow = UniqueHandle<HWND, &destroy_window>;
using UniqueIcon = UniqueHandle<HICON, &destroy_icon>;
using UniqueModule = UniqueHandle<HMODULE, &free_library>;
using UniqueKernelHandle = UniqueHandle<HANDLE, &close_handle>;
using UniqueRegistryKey = UniqueHandle<HKEY, &close_registry_key>;

}  // namespace kole::platform::win32
