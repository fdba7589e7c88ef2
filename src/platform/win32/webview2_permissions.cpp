/*
 * Decides notification permission requests by comparing the requester's origin with the one
 * granted origin. The event handler reads kind and address from the runtime's arguments, asks
 * permission_answer, and writes a state back only for an allow or a deny.
 */
#include "platform/win32/webview2_permissions.h"

#include "base/url.h"
#include "platform/win32/text.h"

namespace kole::platform::win32 {

bool is_granted_origin(const std::string& uri, const std::string& granted_origin)
{
    auto url = Url::parse(uri);
    // An empty granted origin matches nothing, and a URI that does not parse is refused before its
    // origin is read.
    return !granted_origin.empty() && url && url->origin() == granted_origin;
}

COREWEBVIEW2_PERMISSION_STATE permission_answer(COREWEBVIEW2_PERMISSION_KIND kind, const std::string& uri,
                                                     const std::string& granted_origin)
{
    if (kind != COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS)
        return COREWEBVIEW2_PERMISSION_STATE_DEFAULT;
    return is_granted_origin(uri, granted_origin) ? COREWEBVIEW2_PERMISSION_STATE_ALLOW
                                                  : COREWEBVIEW2_PERMISSION_STATE_DENY;
}

HRESULT answer_permission_request(ICoreWebView2PermissionRequestedEventArgs& args,
                                  const std::string& granted_origin)
{
    COREWEBVIEW2_PERMISSION_KIND kind {};
    // Without a kind there is nothing to decide, so the request keeps its state.
    if (FAILED(args.get_PermissionKind(&kind)))
        return S_OK;
    LPWSTR uri = nullptr;
    const std::string text = SUCCEEDED(args.get_Uri(&uri)) ? take_co_task_string(uri) : std::string();
    if (auto answer = permission_answer(kind, text, granted_origin); answer != COREWEBVIEW2_PERMISSION_STATE_DEFAULT)
        return args.put_State(answer);
    return S_OK;
}

}  // namespace kole::platform::win32
