#include "window/missing_runtime.h"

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

Error runtime_missing_error()
{
    return Error("runtime error: " + std::string(missing_runtime_failure));
}

Error webview2_error(std::string_view system_text)
{
    return Error("failed to create webview: WebView2 error: " + std::string(system_text));
}

}  // namespace kole::window
