/*
 * Words the dialogs and errors for a web view that cannot start, and sorts the outcome of the
 * runtime's version lookup. runtime_lookup tells a missing runtime from a failed lookup, and each
 * of these has its own error function that adds the code through hresult_code. The lookup error
 * also passes through webview2_error, which supplies the opening words of creation failures.
 */
#include "window/missing_runtime.h"

#include <cstdio>

namespace kole::window {

std::string missing_runtime_dialog_content(std::string_view download_url, LinkMarkup markup)
{
    std::string content = "Could not find the WebView2 Runtime.\n\nMake sure it is installed or download it from ";
    if (markup == LinkMarkup::task_dialog) {
        content += "<A href=\"";
        content += download_url;
        content += "\">";
    }
    content += download_url;
    if (markup == LinkMarkup::task_dialog)
        content += "</A>";
    content += "\n\nYou may have it installed on another user account, but it is not available for this one.";
    return content;
}

std::string runtime_failure_dialog_content(std::string_view reason)
{
    return "The web view could not be started.\n\n" + std::string(reason);
}

RuntimeLookup runtime_lookup(std::int32_t code, bool has_version)
{
    // This must come before the sign test: the not-found code is negative as well and would
    // otherwise count as failed.
    if (code == runtime_not_found_code)
        return RuntimeLookup::missing;
    if (code < 0)
        return RuntimeLookup::failed;
    // Older loaders said "none" with success and no version.
    return has_version ? RuntimeLookup::found : RuntimeLookup::missing;
}

std::string hresult_code(std::int32_t code)
{
    char text[16];
    // The cast keeps the bits, so -2147024891 prints as "0x80070005": ten characters and the
    // terminator, which fit in the buffer.
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
    return text;
}

Error runtime_missing_error(std::int32_t code)
{
    return Error("runtime error: " + std::string(missing_runtime_failure) + " (" + hresult_code(code) + ")");
}

Error runtime_lookup_error(std::string_view system_text, std::int32_t code)
{
    return webview2_error("the runtime could not be looked up: " + std::string(system_text) + " ("
                          + hresult_code(code) + ")");
}

Error webview2_error(std::string_view system_text)
{
    return Error("failed to create webview: WebView2 error: " + std::string(system_text));
}

}  // namespace kole::window
