#pragma once

// The page-facing spellings of the shell. Hosted pages are written against these
// names, so each is defined here once. The build reads this file to fill the same
// values into the page scripts (see cmake/KoleScripts.cmake), so keep every entry
// on one line in the form `inline constexpr std::string_view name = "value";`.

#include <string_view>

namespace kole::naming {

// clang-format off
inline constexpr std::string_view runtime_name = "orvel";
inline constexpr std::string_view frontend_url = "https://crm.lumeqra.co/";
inline constexpr std::string_view remote_origin_pattern = "https://crm.lumeqra.co";
inline constexpr std::string_view development_url = "http://127.0.0.1:8000/";
inline constexpr std::string_view bridge_global = "__ORVEL_BRIDGE__";
inline constexpr std::string_view presence_flag = "isOrvel";
inline constexpr std::string_view pattern_record = "ipcPattern";
inline constexpr std::string_view invoke_key_field = "invokeKey";
inline constexpr std::string_view serialize_hook_key = "__ORVEL_SERIALIZE__";
inline constexpr std::string_view invoke_key_header = "Orvel-Invoke-Key";
inline constexpr std::string_view callback_header = "Orvel-Callback";
inline constexpr std::string_view error_header = "Orvel-Error";
inline constexpr std::string_view response_kind_header = "Orvel-Response";
inline constexpr std::string_view channel_id_header = "Orvel-Channel-Id";
inline constexpr std::string_view notification_events_header = "Orvel-Notification-Events";
inline constexpr std::string_view channel_set_name = "__orvel_channel__";
inline constexpr std::string_view channel_fetch_key = "plugin:__orvel_channel__|fetch";
inline constexpr std::string_view event_plugin_global = "__ORVEL_EVENT_PLUGIN__";
inline constexpr std::string_view event_prefix = "orvel://";
inline constexpr std::string_view event_listeners_object = "__internal_unstable_listeners_object_id__";
inline constexpr std::string_view event_dispatch_function = "__internal_unstable_listeners_function_id__";
inline constexpr std::string_view asset_scheme = "orvel";
inline constexpr std::string_view asset_host = "orvel.localhost";
inline constexpr std::string_view ipc_scheme = "ipc";
inline constexpr std::string_view drag_region_attribute = "data-orvel-drag-region";
inline constexpr std::string_view bundle_stamp_prefix = "__ORVEL_BUNDLE_TYPE_VAR_";
inline constexpr std::string_view webview_host_class = "KoleWebViewHost";
inline constexpr std::string_view webview2_download_url = "https://developer.microsoft.com/microsoft-edge/webview2/";
// clang-format on

}  // namespace kole::naming
