// Reads one JSON request a line and prints what the path rules answer, for path_diff.js:
// {"form": "windows" | "posix", "op": "normalize", "path": ..., "paths": [...],
//  "ext": ... (optional), "cwd": ...} -> {"ok": true, "value": ...} or {"ok": false, "error": ...}

#include "bridge/commands/path_rules.h"

#include <nlohmann/json.hpp>

#include <iostream>
#include <string>

namespace {

using kole::bridge::PathForm;
namespace rules = kole::bridge::path_rules;

nlohmann::json answer(const kole::Result<std::string>& result)
{
    if (!result)
        return {{"ok", false}, {"error", result.error().message()}};
    return {{"ok", true}, {"value", *result}};
}

nlohmann::json probe(const nlohmann::json& request)
{
    const PathForm form = request.at("form") == "windows" ? PathForm::windows : PathForm::posix;
    const std::string op = request.at("op");
    const std::string path = request.value("path", "");
    const auto paths = request.value("paths", std::vector<std::string>());
    if (op == "normalize")
        return answer(rules::normalize(form, path));
    if (op == "join")
        return answer(rules::join(form, paths));
    if (op == "resolve")
        return answer(rules::resolve(form, request.at("cwd").get<std::string>(), paths));
    if (op == "dirname")
        return answer(rules::dirname(form, path));
    if (op == "extname")
        return answer(rules::extname(form, path));
    if (op == "basename") {
        std::optional<std::string> ext;
        if (request.contains("ext"))
            ext = request.at("ext").get<std::string>();
        return answer(rules::basename(form, path, ext ? std::optional<std::string_view>(*ext) : std::nullopt));
    }
    if (op == "isAbsolute")
        return {{"ok", true}, {"value", rules::is_absolute(form, path)}};
    return {{"ok", false}, {"error", "unknown op " + op}};
}

}  // namespace

int main()
{
    std::ios::sync_with_stdio(false);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty())
            std::cout << probe(nlohmann::json::parse(line)).dump() << '\n';
    }
    return 0;
}
