#pragma once

// The frames' answer about notifications (frame_notification_permission.js), with the
// origin granted to the engine filled in.

#include <string>

namespace kole::notification {

// `granted_origin` is scheme://host[:port], or empty when nobody may notify.
std::string frame_notification_permission_script(const std::string& granted_origin);

}  // namespace kole::notification
