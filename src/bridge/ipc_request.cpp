#include "bridge/ipc_request.h"

#include "bridge/header_values.h"
#include "bridge/ipc_response.h"
#include "bridge/json_text.h"
#include "bridge/media_type.h"
#include "bridge/utf8.h"
#include "config/naming.h"

#include <optional>
#include <string>
#include <string_view>

namespace kole::bridge {

namespace {

constexpr int status_server_error = 500;
constexpr int status_too_large = 413;

// The raw path of an absolute URL, without query or fragment. The URL is not parsed
// further: the command key must arrive exactly as the page encoded it.
std::string_view raw_path(std::string_view url)
{
    url = url.substr(0, url.find_first_of("?#"));
    auto scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos)
        return url;
    auto after_authority = url.find('/', scheme_end + 3);
    return after_authority == std::string_view::npos ? std::string_view() : url.substr(after_authority);
}

std::string command_from_url(std::string_view url)
{
    auto path = raw_path(url);
    if (path.starts_with('/'))
        path.remove_prefix(1);
    return utf8_lossy(percent_decode(path));
}

Result<std::string> header_text(const platform::Headers& headers, std::string_view name)
{
    const auto* value = find_header(headers, name);
    if (!value)
        return Error("missing " + std::string(name) + " header");
    if (!is_visible_ascii(*value))
        return Error(std::string(name) + " header value must be a string");
    return *value;
}

Result<std::uint32_t> header_u32(const platform::Headers& headers, std::string_view name)
{
    auto text = header_text(headers, name);
    if (!text)
        return text.error();
    auto number = parse_u32_decimal(text.value());
    if (!number)
        return Error(std::string(name) + " header value must be a numeric string");
    return *number;
}

enum class BodyKind { json, bytes };

Result<BodyKind> body_kind(const platform::Headers& headers)
{
    const auto* content_type = find_header(headers, "Content-Type");
    if (!content_type)
        return BodyKind::bytes;
    auto media_type = is_visible_ascii(*content_type) ? parse_media_type(*content_type) : std::nullopt;
    if (!media_type)
        return Error("unknown content type");
    auto essence = media_type->essence();
    if (essence == "application/json")
        return BodyKind::json;
    if (essence == "application/octet-stream")
        return BodyKind::bytes;
    return Error("content type " + *content_type + " is not implemented");
}

// A page's calls all name the same origin, and each call's head is read twice (before
// and after its body), so the last origin parsed on this thread is kept. Only a text
// that parsed is kept; any other is parsed, and refused, each time.
Result<Url> parse_origin(const std::string& origin)
{
    thread_local std::string last_text;
    thread_local std::optional<Url> last_url;
    if (last_url && origin == last_text)
        return *last_url;
    auto url = Url::parse(origin);
    if (url) {
        last_text = origin;
        last_url = url.value();
    }
    return url;
}

// A call as its headers give it, before the body.
struct IpcHead {
    InvokeRequest call;
    BodyKind kind = BodyKind::bytes;
};

Result<IpcHead> read_ipc_head(const platform::SchemeRequest& request)
{
    IpcHead head;
    InvokeRequest& call = head.call;
    call.cmd = command_from_url(request.url);

    // The content type is checked before the other headers.
    auto kind = body_kind(request.headers);
    if (!kind)
        return kind.error();
    head.kind = kind.value();

    auto invoke_key = header_text(request.headers, naming::invoke_key_header);
    if (!invoke_key)
        return invoke_key.error();
    call.invoke_key = std::move(invoke_key.value());

    const auto* origin = find_header(request.headers, "Origin");
    if (!origin)
        return Error("missing Origin header");
    if (!is_visible_ascii(*origin))
        return Error("Origin header value must be a string");
    auto page_url = parse_origin(*origin);
    if (!page_url)
        return Error("Origin header is not a valid URL");
    call.page_url = std::move(page_url.value());

    auto callback = header_u32(request.headers, naming::callback_header);
    if (!callback)
        return callback.error();
    call.callback = callback.value();

    auto error = header_u32(request.headers, naming::error_header);
    if (!error)
        return error.error();
    call.error = error.value();
    return head;
}

std::size_t body_limit(BodyKind kind)
{
    return kind == BodyKind::json ? max_json_body_bytes : max_bytes_body_bytes;
}

platform::SchemeResponse too_large_response(std::size_t limit)
{
    return ipc_text_response(status_too_large,
                             "request body larger than " + std::to_string(limit) + " bytes");
}

}  // namespace

std::optional<platform::SchemeResponse> answer_ipc_method(const platform::SchemeRequest& request)
{
    if (request.method == "POST")
        return std::nullopt;
    if (request.method == "OPTIONS") {
        platform::SchemeResponse response;
        response.status = 200;
        response.headers.emplace_back("Access-Control-Allow-Headers", "*");
        add_common_ipc_headers(response.headers);
        return response;
    }
    return ipc_text_response(405, "only POST and OPTIONS are allowed");
}

platform::SchemeResponse webview_gone_response()
{
    return ipc_text_response(status_server_error, "failed to acquire webview reference");
}

platform::SchemeScreening screen_ipc_post(const platform::SchemeRequest& head,
                                          const std::function<bool(std::string_view key)>& key_matches,
                                          const IpcRefusal& refusal)
{
    auto read = read_ipc_head(head);
    if (!read)
        return ipc_text_response(status_server_error, read.error().message());
    if (!key_matches(read->call.invoke_key))
        return platform::DropSchemeRequest {};
    if (auto refused = refusal(read->call))
        return ipc_response(std::move(*refused));
    const std::size_t limit = body_limit(read->kind);
    return platform::ReadSchemeBody {limit, too_large_response(limit)};
}

Result<InvokeRequest> read_ipc_call(platform::SchemeRequest request)
{
    // The body is only read once the headers have all passed.
    auto head = read_ipc_head(request);
    if (!head)
        return head.error();
    InvokeRequest& call = head->call;

    if (head->kind == BodyKind::json) {
        std::string_view text(reinterpret_cast<const char*>(request.body.data()), request.body.size());
        auto json = read_json(text);
        if (!json)
            return json.error();
        call.body = std::move(json.value());
    } else {
        call.body = std::move(request.body);
    }

    call.headers = std::move(request.headers);
    return std::move(call);
}

std::variant<InvokeRequest, platform::SchemeResponse> parse_ipc_post(platform::SchemeRequest request)
{
    // A backend that screened the request stopped reading at the bound already; the
    // headers are read again only for a body over the lower bound.
    if (request.body.size() > max_json_body_bytes) {
        if (auto head = read_ipc_head(request); head && request.body.size() > body_limit(head->kind))
            return too_large_response(body_limit(head->kind));
    }
    auto call = read_ipc_call(std::move(request));
    if (!call)
        return ipc_text_response(status_server_error, call.error().message());
    return std::move(call.value());
}

}  // namespace kole::bridge
