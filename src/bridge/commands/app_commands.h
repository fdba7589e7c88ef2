#pragma once

// The `app` command set: facts about the application.

#include "bridge/plugin.h"
#include "config/app_context.h"

namespace kole::bridge {

class AppCommands final : public Plugin {
public:
    explicit AppCommands(const config::AppContext& context);

    std::string_view name() const override { return "app"; }
    bool handle_command(std::string_view command, InvokeRequest& request, Responder& responder) override;

private:
    // The facts never change while the program runs, so each is written as JSON once.
    std::string m_version_json;
    std::string m_name_json;
    std::string m_identifier_json;
    std::string m_runtime_version_json;
};

}  // namespace kole::bridge
