// Toasts on Windows go through the notification platform (WinRT). Until that lands,
// toasts are dropped: the notify command answers as usual and nothing is shown.

#include "platform/platform.h"

namespace kole::platform {

namespace {

class DroppingToastDelivery final : public notification::ToastDelivery {
public:
    Result<void> show_toast(const notification::ToastRequest&) override { return {}; }
};

}  // namespace

std::shared_ptr<notification::ToastDelivery> create_toast_delivery(const std::string&, const std::string&)
{
    return std::make_shared<DroppingToastDelivery>();
}

}  // namespace kole::platform
