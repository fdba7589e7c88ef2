#pragma once

// A DLL loaded at run time and its functions as typed pointers, for the functions that
// older Windows (or wine) may lack. A missing library or function is a null
// pointer, never a failure: each caller has its fallback.

#include "platform/win32/unique_handle.h"

#include <bit>

namespace kole::platform::win32 {

class NativeLibrary {
public:
    // Loads a library from the system folder only, never from beside the executable
    // or the current folder.
    static NativeLibrary load_system(const wchar_t* name)
    {
        return NativeLibrary(LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
    }
    // Loads a library from a full path.
    static NativeLibrary load_path(const wchar_t* path)
    {
        return NativeLibrary(LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    }

    explicit operator bool() const { return m_module != nullptr; }
    HMODULE get() const { return m_module.get(); }

    // The function `name` with the type `Function`, or null.
    template<typename Function>
    Function* symbol(const char* name) const
    {
        if (!m_module)
            return nullptr;
        return std::bit_cast<Function*>(GetProcAddress(m_module.get(), name));
    }

private:
    explicit NativeLibrary(HMODULE module) : m_module(module) {}

    UniqueModule m_module;
};

}  // namespace kole::platform::win32
