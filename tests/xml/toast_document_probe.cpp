// Reads {"title", "body", "sound", "major", "icon", "requireInteraction"} lines (any
// field may be null or missing; "icon" is the path of the image file) and prints,
// for each, the toast document and the desktop notification body markup made from
// it, so that toast_xml_test.py can hand them to a real XML parser.

#include "notification/desktop_notification.h"
#include "notification/toast_document.h"

#include <nlohmann/json.hpp>

#include <iostream>
#include <optional>
#include <string>

namespace {

std::optional<std::string> optional_text(const nlohmann::json& request, const char* key)
{
    auto field = request.find(key);
    if (field == request.end() || field->is_null())
        return std::nullopt;
    return field->get<std::string>();
}

}  // namespace

int main()
{
    using namespace kole::notification;
    using kole::platform::ToastRequest;
    for (std::string line; std::getline(std::cin, line);) {
        const auto request = nlohmann::json::parse(line);
        ToastRequest toast{ optional_text(request, "title"), optional_text(request, "body"),
                            optional_text(request, "sound") };
        toast.icon_path = optional_text(request, "icon").value_or("");
        toast.require_interaction = request.value("requireInteraction", false);
        const auto major = request.value("major", 10u);
        const auto desktop = make_desktop_notification(toast, { "KOLE-CRM", "co.lumeqra.crm" });
        const nlohmann::json answer = {
            { "document", render_toast_document(make_toast_content(toast), toast_template_name(major)) },
            { "markup", desktop.body },
        };
        std::cout << answer.dump() << '\n';
    }
    return 0;
}
