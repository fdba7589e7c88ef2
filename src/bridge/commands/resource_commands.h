#pragma once

// The `resources` command set: "close" removes a page's object from the resource table.

#include "bridge/commands/resource_table.h"
#include "bridge/plugin.h"

namespace kole::bridge {

class ResourceCommands final : public Plugin {
public:
    explicit ResourceCommands(std::shared_ptr<ResourceTable> table) : m_table(std::move(table)) {}

    std::string_view name() const override { return "resources"; }
    bool handle_command(std::string_view command, InvokeRequest& request, Responder& responder) override;

private:
    std::shared_ptr<ResourceTable> m_table;
};

}  // namespace kole::bridge
