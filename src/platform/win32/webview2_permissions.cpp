#include "platform/win32/webview2_permissions.h"

#include "base/url.h"
#include "platform/win32/text.h"

#include <objbase.h>

namespace kole::platform::win32 {

COREWEBVIEW2_PERMISSION_STATE permission_answer(COREWEBVIEW2_PERMISSION_KIND kind, const std::string& uri,
                                                     const std::string& granted_origin)
{
    if (kind != COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS)
        return COREWEBVIEW2_PERMISSION_STATE_DEFAULT;
    auto url = Url::parse(uri);
    const bool granted = !granted_origin.empty() && url && url->origin() == granted_origin;
    return granted ? COREWEBVIEW2_PERMISSION_STATE_ALLOW : COREWEBVIEW2_PERMISSION_STATE_DENY;
}

HRESULT answer_permission_request(ICoreWebView2PermissionRequestedEventArgs& args,
                                  const std::string& granted_origin)
{
    COREWEBVIEW2_PERMISSION_KIND kind {};
    if (FAILED(args.get_PermissionKind(&kind)))
        return S_OK;
    LPWSTR uri = nullptr;
    std::string text;
    if (SUCCEEDED(args.get_Uri(&uri)) && uri)
        text = to_utf8(uri);
    CoTaskMemFree(uri);
    if (auto answer = permission_answer(kind, text, granted_origin); answer != COREWEBVIEW2_PERMISSION_STATE_DEFAULT)
        return args.put_State(answer);
    return S_OK;
}

}  // namespace kole::platform::win32
