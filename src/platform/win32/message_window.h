#pragma once

// A hidden message-only window: no taskbar entry, never shown, only a procedure that
// receives what is posted or sent to it.

#include "platform/win32/unique_handle.h"
#include "platform/win32/windows_headers.h"

namespace kole::platform::win32 {

// Registers `class_name` with `procedure` (once per process) and creates its window,
// whose GWLP_USERDATA holds `owner`. Declares the process's DPI awareness first: any
// window fixes it, and this one may be the first. Empty on failure; GetLastError says why.
UniqueWindow create_message_window(const wchar_t* class_name, WNDPROC procedure, const wchar_t* title, void* owner);

}  // namespace kole::platform::win32
