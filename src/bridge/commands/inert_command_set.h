#pragma once

// A built-in set that is registered under its name but handles no command: every key
// of it that the gate lets through is answered "Command … not found" by the dispatch.
// The access-control list refuses all of `image` and `webview`, so nothing reaches them.

#include "bridge/plugin.h"

#include <string>

namespace kole::bridge {

class InertCommandSet final : public Plugin {
public:
    explicit InertCommandSet(std::string name) : m_name(std::move(name)) {}

    std::string_view name() const override { return m_name; }

private:
    std::string m_name;
};

}  // namespace kole::bridge
