#pragma once

// The gate every page request passes before its command runs.

#include "base/result.h"
#include "base/url.h"
#include "bridge/acl/access_table.h"
#include "bridge/acl/authorization.h"
#include "bridge/acl/decision_cache.h"
#include "bridge/acl/permission_catalogue.h"
#include "bridge/acl/request_origin.h"
#include "bridge/scheme_registry.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kole::acl {

class AccessControlList {
public:
    AccessControlList(PermissionCatalogue catalogue, AccessTable table, Url base_url, platform::WebEngine engine);

    // Moves take a fresh mutex; a list is only moved before it is shared.
    AccessControlList(AccessControlList&& other) noexcept;
    AccessControlList& operator=(AccessControlList&&) = delete;

    const PermissionCatalogue& catalogue() const { return m_catalogue; }
    const AccessTable& table() const { return m_table; }

    RequestOrigin classify_origin(const Url& page_url, const bridge::SchemeRegistry& schemes) const;

    std::optional<std::vector<CommandGrant>> lookup_grants(std::string_view key, std::string_view window_label,
                                                           std::string_view webview_label,
                                                           const RequestOrigin& origin) const;

    // Decides from the table alone, every time.
    Authorization authorize_command(const CommandRequest& request, const bridge::SchemeRegistry& schemes) const;
    // The same decision, made once per command, labels and page address and then
    // remembered (see DecisionCache).
    std::shared_ptr<const Authorization> decide(const CommandRequest& request,
                                                const bridge::SchemeRegistry& schemes) const;

private:
    PermissionCatalogue m_catalogue;
    AccessTable m_table;
    Url m_base_url;
    platform::WebEngine m_engine;
    mutable std::mutex m_mutex;
    mutable DecisionCache m_decisions;  // under m_mutex
};

// Builds the compiled-in list for the hosted application at `base_url`: its remote
// grants match "https://" + the base URL's host. Local pages are told apart in the
// forms `engine` serves the shell's own schemes.
Result<AccessControlList> build_access_control_list(const Url& base_url, platform::WebEngine engine);

// The source text of the hosted application's origin pattern.
Result<std::string> hosted_origin_pattern_source(const Url& base_url);

}  // namespace kole::acl
