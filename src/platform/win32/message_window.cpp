/*
 * Registers a window class and creates one message-only window of it, then hands the caller the
 * owning handle.
 */
#include "platform/win32/message_window.h"

#include "platform/win32/dpi.h"

namespace kole::platform::win32 {

UniqueWindow create_message_window(const wchar_t* class_name, WNDPROC procedure, const wchar_t* title, void* owner)
{
    declare_process_dpi_awareness();
    WNDCLASSEXW window_class {};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = class_name;
    // A second call with the same name finds the class already registered and goes on with the
    // procedure registered first.
    if (!RegisterClassExW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return {};
    UniqueWindow window(CreateWindowExW(0, class_name, title, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                        GetModuleHandleW(nullptr), nullptr));
    // Set only after creation, so messages sent during CreateWindowExW find GWLP_USERDATA still
    // zero.
    if (window)
        SetWindowLongPtrW(window.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
    return window;
}

}  // namespace kole::platform::win32
