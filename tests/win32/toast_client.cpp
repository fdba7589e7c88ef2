// Reaches the program's toast activator the way Windows does for a click in the
// notification centre: through COM, on the activator's CLSID, from another process, and
// calls Activate with the launch argument (through the interface's proxy, which the
// tests register in their wine prefix).
// Usage: kole_toast_client activate <launch argument>
//   Prints "activated", or on failure "failed <step> 0x<HRESULT>".

#include "platform/win32/toast_activator.h"
#include "platform/win32/winrt_toast_abi.h"

#include <objbase.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv)
{
    using namespace kole::platform::win32;
    if (argc != 3 || std::wcscmp(argv[1], L"activate") != 0) {
        std::fprintf(stderr, "usage: kole_toast_client activate <launch argument>\n");
        return 2;
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IUnknown* object = nullptr;
    HRESULT result = CoCreateInstance(toast_activator_clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown,
                                      reinterpret_cast<void**>(&object));
    if (FAILED(result)) {
        std::printf("failed CoCreateInstance 0x%08lx\n", static_cast<unsigned long>(result));
        return 1;
    }
    winrt::INotificationActivationCallback* activator = nullptr;
    result = object->QueryInterface(winrt::INotificationActivationCallback::iid, reinterpret_cast<void**>(&activator));
    object->Release();
    if (FAILED(result)) {
        std::printf("failed QueryInterface 0x%08lx\n", static_cast<unsigned long>(result));
        return 1;
    }
    // As the notification platform does: the program it activates may come forward.
    CoAllowSetForegroundWindow(activator, nullptr);
    AllowSetForegroundWindow(ASFW_ANY);
    result = activator->Activate(L"co.lumeqra.crm", argv[2], nullptr, 0);
    activator->Release();
    CoUninitialize();
    if (FAILED(result)) {
        std::printf("failed Activate 0x%08lx\n", static_cast<unsigned long>(result));
        return 1;
    }
    std::printf("activated\n");
    return 0;
}
