#pragma once

// Dispatch: the invoke-key check, the access-control gate, and the hand-off to the
// command set named by the key. The same for both transports.

#include "bridge/acl/access_control_list.h"
#include "bridge/invoke.h"
#include "bridge/plugin.h"
#include "bridge/scheme_registry.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kole::bridge {

struct DispatchContext {
    std::string invoke_key;
    std::shared_ptr<const acl::AccessControlList> acl;
    std::shared_ptr<const SchemeRegistry> schemes;
    // The registered plugin (command set) of that name, or null.
    std::function<std::shared_ptr<Plugin>(std::string_view name)> find_plugin;
    // The application's own commands (keys without "plugin:"); the shell has none, so
    // this is empty except in test builds. Returns false for a key it does not handle.
    std::function<bool(std::string_view key, InvokeRequest& request, Responder& responder)> app_command;
    // Where the line for a dropped request goes (standard error in the shell).
    std::function<void(std::string_view line)> report_dropped;
};

// Runs a command that answers by returning; an exception it throws becomes a failure
// answer with the exception's text. For commands that run as tasks after dispatch.
InvokeResponse answer_or_failure(const std::function<InvokeResponse()>& command);

class Dispatcher {
public:
    explicit Dispatcher(DispatchContext context) : m_context(std::move(context)) {}

    // Answers through `responder`, now or later, except for a request whose invoke key
    // does not match: that one is dropped unanswered. A command that throws is answered
    // with the exception's text (once, whatever it answered before throwing).
    void dispatch(InvokeRequest request, Responder responder) const;

    // Whether `key` is this process's invoke key (compared in constant time); a wrong
    // one is reported as a dropped request.
    bool accepts_invoke_key(std::string_view key) const;

    // The access-control list's answer to a call it refuses (command, window, web view
    // and origin are all it looks at), or nothing when the call may run.
    std::optional<InvokeResponse> refusal(const acl::CommandRequest& request) const;

private:
    DispatchContext m_context;
};

}  // namespace kole::bridge
