// Reaches the program's toast activator the way Windows does for a click in the
// notification centre: through COM, on the activator's CLSID, from another process.
// Usage: kole_toast_client reach|activate <launch argument>
//   reach     makes the activator (as IUnknown) with CoCreateInstance and prints
//             "reached": wine has no proxy for INotificationActivationCallback, which
//             Windows itself registers, so no other interface crosses processes there
//   activate  also calls Activate with the argument and prints "activated"
//   On failure: "failed <step> 0x<HRESULT>".

#include "platform/win32/toast_activator.h"
#include "platform/win32/winrt_toast_abi.h"

#include <objbase.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv)
{
    using namespace kole::platform::win32;
    const bool activate = argc == 3 && std::wcscmp(argv[1], L"activate") == 0;
    if (argc != 3 || (!activate && std::wcscmp(argv[1], L"reach") != 0)) {
        std::fprintf(stderr, "usage: kole_toast_client reach|activate <launch argument>\n");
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
    if (!activate) {
        object->Release();
        CoUninitialize();
        std::printf("reached\n");
        return 0;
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
