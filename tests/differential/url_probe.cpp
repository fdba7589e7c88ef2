// Reads {"input": ..., "base": ... or null} lines and prints what the URL parser makes
// of each, in the field names of the web platform's URL object, for url_diff.js.

#include "base/url.h"

#include <nlohmann/json.hpp>

#include <iostream>
#include <string>

namespace {

nlohmann::json describe(const kole::Url& url)
{
    const auto port = url.port();
    return {
        {"ok", true},
        {"href", url.href()},
        {"protocol", url.protocol()},
        {"username", url.username()},
        {"password", url.password()},
        {"host", url.host_with_port()},
        {"hostname", url.host()},
        {"port", port ? std::to_string(*port) : std::string()},
        {"pathname", url.pathname()},
        {"search", url.search()},
        {"hash", url.hash()},
        {"origin", url.origin()},
    };
}

nlohmann::json probe(const nlohmann::json& request)
{
    const auto input = request.at("input").get<std::string>();
    const auto base_field = request.find("base");
    if (base_field == request.end() || base_field->is_null()) {
        auto url = kole::Url::parse(input);
        return url ? describe(*url) : nlohmann::json{{"ok", false}};
    }
    // As in the web API, a base that does not parse makes the whole parse fail.
    auto base = kole::Url::parse(base_field->get<std::string>());
    if (!base) {
        return {{"ok", false}};
    }
    auto url = kole::Url::parse(input, &*base);
    return url ? describe(*url) : nlohmann::json{{"ok", false}};
}

}  // namespace

int main()
{
    std::ios::sync_with_stdio(false);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.empty()) {
            continue;
        }
        // Invalid UTF-8 cannot come from the driver; replace rather than abort if it does.
        std::cout << probe(nlohmann::json::parse(line)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                  << '\n';
    }
    return 0;
}
