#include "bridge/ipc_request.h"

#include "bridge/header_values.h"
#include "bridge/ipc_response.h"
#include "bridge/json_text.h"
#include "bridge/media_type.h"
#include "bridge/utf8.h"
#include "config/naming.h"

#include <algorithm>
#include <array>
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
    std::string decoded = percent_decode(path);
    // Most keys are ASCII, which needs no repair.
    if (std::ranges::all_of(decoded, [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return decoded;
    return utf8_lossy(decoded);
}

// The headers a call's head is read from, each found once in one pass over the
// request's headers (the first of a name counts).
enum HeadHeader : std::size_t { content_type_header, key_header, origin_header, callback_id_header, error_id_header };
constexpr std::array<std::string_view, 5> head_header_names {
    "Content-Type", naming::invoke_key_header, "Origin", naming::callback_header, naming::error_header
};
using HeadValues = std::array<const std::string*, head_header_names.size()>;

Result<std::string_view> header_text(const HeadValues& values, HeadHeader which)
{
    const std::string_view name = head_header_names[which];
    const auto* value = values[which];
    if (!value)
        return Error("missing " + std::string(name) + " header");
    if (!is_visible_ascii(*value))
        return Error(std::string(name) + " header value must be a string");
    return std::string_view(*value);
}

Result<std::uint32_t> header_u32(const HeadValues& values, HeadHeader which)
{
    auto text = header_text(values, which);
    if (!text)
        return text.error();
    auto number = parse_u32_decimal(text.value());
    if (!number)
        return Error(std::string(head_header_names[which]) + " header value must be a numeric string");
    return *number;
}

enum class BodyKind { json, bytes };

Result<BodyKind> body_kind(const std::string* content_type)
{
    if (!content_type)
        return BodyKind::bytes;
    // The page's own calls name the type plainly.
    if (*content_type == "application/json")
        return BodyKind::json;
    auto media_type = is_visible_ascii(*content_type) ? parse_media_type(*content_type) : std::nullopt;
    if (!media_type)
        return Error("unknown content type");
    if (media_type->type == "application" && media_type->subtype == "json")
        return BodyKind::json;
    if (media_type->type == "application" && media_type->subtype == "octet-stream")
        return BodyKind::bytes;
    return Error("content type " + *content_type + " is not implemented");
}

// A page's calls all name the same origin, and each call's head is read twice (before
// and after its body), so the last origin parsed on this thread is kept, and lent out
// until the next one. Only a text that parsed is kept; any other is parsed, and
// refused, each time.
const Url* parse_origin(std::string_view origin)
{
    thread_local std::string last_text;
    thread_local std::optional<Url> last_url;
    if (last_url && origin == last_text)
        return &*last_url;
    auto url = Url::parse(origin);
    if (!url)
        return nullptr;
    last_text = origin;
    last_url = std::move(url).value();
    return &*last_url;
}

// A call as its headers give it, before the body: views into the request's headers,
// and the origin lent by parse_origin.
struct HeadView {
    std::string cmd;
    BodyKind kind = BodyKind::bytes;
    std::string_view invoke_key;
    const Url* page_url = nullptr;
    std::uint32_t callback = 0;
    std::uint32_t error = 0;
};

// One pass finds the headers; they are then judged in a fixed order, so that the
// first problem in that order is the one reported.
Result<HeadView> read_head_view(const platform::SchemeRequest& request)
{
    HeadValues values {};
    find_headers(request.headers, head_header_names, values);

    HeadView head;
    head.cmd = command_from_url(request.url);

    auto kind = body_kind(values[content_type_header]);
    if (!kind)
        return kind.error();
    head.kind = kind.value();

    auto invoke_key = header_text(values, key_header);
    if (!invoke_key)
        return invoke_key.error();
    head.invoke_key = invoke_key.value();

    auto origin = header_text(values, origin_header);
    if (!origin)
        return origin.error();
    head.page_url = parse_origin(origin.value());
    if (!head.page_url)
        return Error("Origin header is not a valid URL");

    auto callback = header_u32(values, callback_id_header);
    if (!callback)
        return callback.error();
    head.callback = callback.value();

    auto error = header_u32(values, error_id_header);
    if (!error)
        return error.error();
    head.error = error.value();
    return head;
}

// The head as the start of a call that owns what it holds.
struct IpcHead {
    InvokeRequest call;
    BodyKind kind = BodyKind::bytes;
};

Result<IpcHead> read_ipc_head(const platform::SchemeRequest& request)
{
    auto view = read_head_view(request);
    if (!view)
        return view.error();
    IpcHead head;
    head.kind = view->kind;
    InvokeRequest& call = head.call;
    call.cmd = std::move(view->cmd);
    call.invoke_key = view->invoke_key;
    call.page_url = *view->page_url;
    call.callback = view->callback;
    call.error = view->error;
    return head;
}

std::size_t body_limit(BodyKind kind)
{
    return kind == BodyKind::json ? max_json_body_bytes : max_bytes_body_bytes;
}

// Every screened call carries this answer in case its body runs over: it is written once.
const platform::SchemeResponse& too_large_response(BodyKind kind)
{
    static const auto answer_for = [](std::size_t limit) {
        return ipc_text_response(status_too_large, "request body larger than " + std::to_string(limit) + " bytes");
    };
    static const platform::SchemeResponse json = answer_for(body_limit(BodyKind::json));
    static const platform::SchemeResponse bytes = answer_for(body_limit(BodyKind::bytes));
    return kind == BodyKind::json ? json : bytes;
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
    auto read = read_head_view(head);
    if (!read)
        return ipc_text_response(status_server_error, read.error().message());
    if (!key_matches(read->invoke_key))
        return platform::DropSchemeRequest {};
    if (auto refused = refusal(read->cmd, *read->page_url))
        return ipc_response(std::move(*refused));
    return platform::ReadSchemeBody {body_limit(read->kind), too_large_response(read->kind)};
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
            return too_large_response(head->kind);
    }
    auto call = read_ipc_call(std::move(request));
    if (!call)
        return ipc_text_response(status_server_error, call.error().message());
    return std::move(call.value());
}

}  // namespace kole::bridge
