// Reads {"pattern": ..., "url": ...} lines and prints {"ok": ..., "match": ...} for
// each, for url_pattern_diff.js. The pattern is compiled the way the access-control
// list compiles an origin pattern; "ok" says whether it compiled, "match" whether the
// URL parsed and matched it.

#include "base/url.h"
#include "bridge/acl/origin_pattern.h"

#include <nlohmann/json.hpp>

#include <iostream>
#include <map>
#include <optional>
#include <string>

int main()
{
    std::ios::sync_with_stdio(false);
    std::map<std::string, std::optional<kole::UrlPattern>> compiled;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.empty())
            continue;
        const auto request = nlohmann::json::parse(line);
        const auto pattern_text = request.at("pattern").get<std::string>();
        auto found = compiled.find(pattern_text);
        if (found == compiled.end()) {
            auto pattern = kole::acl::compile_origin_pattern(pattern_text);
            found = compiled.emplace(pattern_text, pattern ? std::optional(std::move(pattern.value())) : std::nullopt)
                        .first;
        }
        nlohmann::json answer;
        answer["ok"] = found->second.has_value();
        bool match = false;
        if (found->second) {
            auto url = kole::Url::parse(request.at("url").get<std::string>());
            match = url && found->second->matches(*url);
        }
        answer["match"] = match;
        std::cout << answer.dump() << '\n';
    }
    return 0;
}
