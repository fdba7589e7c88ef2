#include "bridge/ipc_response.h"

#include "bridge/json_text.h"
#include "config/naming.h"

namespace kole::bridge {

namespace {

constexpr std::string_view json_type = "application/json";
constexpr std::string_view bytes_type = "application/octet-stream";

platform::SchemeResponse command_answer(std::string_view kind, std::string_view content_type, Bytes body)
{
    platform::SchemeResponse response;
    response.status = 200;
    response.headers.reserve(4);
    response.headers.emplace_back(naming::response_kind_header, kind);
    response.headers.emplace_back("Content-Type", content_type);
    add_common_ipc_headers(response.headers);
    response.body = std::move(body);
    return response;
}

Bytes to_bytes(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

}  // namespace

void add_common_ipc_headers(platform::Headers& headers)
{
    headers.emplace_back("Access-Control-Allow-Origin", "*");
    headers.emplace_back("Access-Control-Expose-Headers", naming::response_kind_header);
}

platform::SchemeResponse ipc_text_response(int status, std::string text)
{
    platform::SchemeResponse response;
    response.status = status;
    response.headers.emplace_back("Content-Type", "text/plain");
    add_common_ipc_headers(response.headers);
    response.body = to_bytes(text);
    return response;
}

platform::SchemeResponse ipc_response(InvokeResponse response)
{
    if (const auto* ok = std::get_if<InvokeOkJson>(&response))
        return command_answer("ok", json_type, to_bytes(ok->json));
    if (auto* ok = std::get_if<InvokeOkBytes>(&response))
        return command_answer("ok", bytes_type, std::move(ok->bytes));

    const auto& failure = std::get<InvokeFailure>(response);
    auto json = write_json(failure.value);
    // A failure value that cannot be written (a string with invalid UTF-8) is replaced
    // by the writer's own complaint, which always can.
    std::string body = json ? std::move(json.value()) : write_json_lossy(nlohmann::json(json.error().message()));
    return command_answer("error", json_type, to_bytes(body));
}

}  // namespace kole::bridge
