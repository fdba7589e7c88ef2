#include "notification/app_badge.h"

#include "bridge/command_args.h"

namespace kole::notification {

Result<platform::AppBadge> read_app_badge(const bridge::InvokeBody& body)
{
    auto count = bridge::CommandArgs(set_app_badge_command, body).optional<std::uint64_t>("count");
    if (!count)
        return count.error();
    platform::AppBadge badge;
    if (!*count)
        badge.kind = platform::AppBadge::Kind::mark;
    else if (**count > 0)
        badge = {platform::AppBadge::Kind::count, **count};
    return badge;
}

}  // namespace kole::notification
