#pragma once

// The registry, environment and file facts that find the installed web view runtime,
// read from this machine.

#include "window/webview_runtime_discovery.h"

namespace kole::platform::win32 {

class SystemRuntimeFacts final : public window::RuntimeFacts {
public:
    std::optional<std::string> registry_string(window::RegistryHive hive, const std::string& key,
                                               const std::string& value) const override;
    std::optional<std::string> environment_variable(std::string_view name) const override;
    bool file_exists(const std::string& path) const override;
};

}  // namespace kole::platform::win32
