// Clicks a toast the way Windows does for one in the notification centre: through COM,
// on the program's toast activator CLSID, from another process.
// Usage: kole_toast_client <launch argument>
//   prints "activated" when CoCreateInstance and Activate succeeded, else
//   "failed <step> 0x<HRESULT>"

#include "platform/win32/toast_activator.h"
#include "platform/win32/winrt_toast_abi.h"

#include <objbase.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv)
{
    using namespace kole::platform::win32;
    if (argc != 2) {
        std::fprintf(stderr, "usage: kole_toast_client <launch argument>\n");
        return 2;
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    winrt::INotificationActivationCallback* activator = nullptr;
    HRESULT result = CoCreateInstance(toast_activator_clsid, nullptr, CLSCTX_LOCAL_SERVER,
                                      winrt::INotificationActivationCallback::iid, reinterpret_cast<void**>(&activator));
    if (FAILED(result)) {
        std::printf("failed CoCreateInstance 0x%08lx\n", static_cast<unsigned long>(result));
        return 1;
    }
    // As the notification platform does: the program it activates may come forward.
    CoAllowSetForegroundWindow(activator, nullptr);
    AllowSetForegroundWindow(ASFW_ANY);
    result = activator->Activate(L"co.lumeqra.crm", argv[1], nullptr, 0);
    activator->Release();
    CoUninitialize();
    if (FAILED(result)) {
        std::printf("failed Activate 0x%08lx\n", static_cast<unsigned long>(result));
        return 1;
    }
    std::printf("activated\n");
    return 0;
}
