#pragma once

// The `event` command set: pages listen for named events, stop listening, and emit
// events to every listener or to those of one target.

#include "bridge/events/event_bus.h"
#include "bridge/plugin.h"

#include <memory>

namespace kole::bridge {

class EventCommands final : public Plugin {
public:
    explicit EventCommands(std::shared_ptr<events::EventBus> bus) : m_bus(std::move(bus)) {}

    std::string_view name() const override { return "event"; }
    std::optional<std::string> initialization_script() const override;
    bool handle_command(std::string_view command, InvokeRequest& request, Responder& responder) override;

private:
    Result<Json> listen(const InvokeRequest& request);
    Result<Json> unlisten(const InvokeRequest& request);
    Result<Json> emit(const InvokeRequest& request, std::string_view command);

    std::shared_ptr<events::EventBus> m_bus;
};

}  // namespace kole::bridge
