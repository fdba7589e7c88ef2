#pragma once

// The `window` command set: queries about the page's window and the monitors, and the
// maximize toggle that drag regions use. Its page script installs the drag regions.

#include "bridge/commands/window_host.h"
#include "bridge/plugin.h"

namespace kole::bridge {

class WindowCommands final : public Plugin {
public:
    explicit WindowCommands(WindowHost host);

    std::string_view name() const override { return "window"; }
    std::optional<std::string> initialization_script() const override;
    bool handle_command(std::string_view command, InvokeRequest& request, Responder& responder) override;

private:
    WindowHost m_host;
};

}  // namespace kole::bridge
