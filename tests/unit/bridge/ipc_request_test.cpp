/*
 * Checks how a scheme request becomes an InvokeRequest or a ready answer. The tests start from one
 * valid request, change a detail and run it through the method check, the header screening, the
 * full parse or read_ipc_call. One list of malformed requests is shared by three tests, so the
 * parse and the screening are held to the same texts and the answers to the same CORS headers. Two
 * orders matter throughout: headers are judged in a fixed sequence, and all of them before the
 * body.
 */
#include "bridge/ipc_request.h"
#include "bridge/ipc_response.h"
#include "config/naming.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace kole;
using namespace kole::bridge;

namespace {

// Makes a std::string of a naming constant, so that it can be joined with + into the expected
// texts.
std::string name(std::string_view constant)
{
    return std::string(constant);
}

Bytes bytes_of(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

std::string text_of(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Finds the first entry whose name matches exactly, case included. The result points into the
// given headers and lives only as long as they do; null means the name is missing.
const std::string* header(const platform::Headers& headers, std::string_view wanted)
{
    for (const auto& [header_name, value] : headers) {
        if (header_name == wanted)
            return &value;
    }
    return nullptr;
}

// The baseline the tests alter. Callback 12 and error id 34 differ so that a swap would show, and
// other tests compare against these exact values.
platform::SchemeRequest valid_request()
{
    platform::SchemeRequest request;
    request.method = "POST";
    request.url = "http://ipc.localhost/plugin%3Aapp%7Cversion";
    request.headers = {
        { "Content-Type", "application/json" },
        { name(naming::invoke_key_header), "k3y" },
        { "Origin", "https://crm.lumeqra.co" },
        { name(naming::callback_header), "12" },
        { name(naming::error_header), "34" },
    };
    request.body = bytes_of(R"({"a":1})");
    return request;
}

// Removes each entry spelled exactly like this; one in another case would stay.
void remove_header(platform::SchemeRequest& request, std::string_view header_name)
{
    std::erase_if(request.headers, [&](const auto& entry) { return entry.first == header_name; });
}

void set_header(platform::SchemeRequest& request, std::string_view header_name, std::string value)
{
    // The first of a repeated header counts, so appending without this removal would leave the old
    // value in force.
    remove_header(request, header_name);
    request.headers.emplace_back(header_name, std::move(value));
}

// Gives the refusal text, or "<parsed>" if the request went through, so a mismatch reads clearly.
// It also checks that a malformed request gets a plain 500 without the response kind header, which
// marks answers from the command side.
std::string error_text(const platform::SchemeRequest& request)
{
    auto outcome = parse_ipc_post(request);
    const auto* response = std::get_if<platform::SchemeResponse>(&outcome);
    if (!response)
        return "<parsed>";
    EXPECT_EQ(response->status, 500);
    EXPECT_EQ(*header(response->headers, "Content-Type"), "text/plain");
    EXPECT_EQ(header(response->headers, name(naming::response_kind_header)), nullptr);
    return text_of(response->body);
}

InvokeRequest parsed(const platform::SchemeRequest& request)
{
    auto call = read_ipc_call(request);
    EXPECT_TRUE(call.ok()) << call.error().message();
    // A failed read is reported above and gives an empty request, so the calling test goes on to
    // its own checks without touching a missing value.
    return call.ok() ? call.value() : InvokeRequest {};
}

struct MalformedCase {
    const char* what;
    // Applied to a fresh valid_request(), so the request has just the faults made here.
    std::function<void(platform::SchemeRequest&)> change;
    std::string expected;
};

// Each entry must fail on its headers, because the screening test judges the same list without
// reading a body. Faults of the body alone belong in the invalid JSON test.
std::vector<MalformedCase> malformed_cases()
{
    // The lambdas below copy these names, since they are called after this function has returned.
    const auto key = name(naming::invoke_key_header);
    const auto callback = name(naming::callback_header);
    const auto error = name(naming::error_header);
    // A content type that cannot be read is "unknown"; one that can be read but is not supported
    // is quoted back whole, parameters included. A control byte, DEL or non-ASCII byte gives "must
    // be a string" before the value is tried as a URL or number: "1\n" fails that way, while " 1"
    // gets as far as the number check. 4294967296 is 2 to the 32nd, one more than an id can hold.
    return {
        { "unparsable content type", [](auto& r) { set_header(r, "Content-Type", "json"); }, "unknown content type" },
        { "empty content type", [](auto& r) { set_header(r, "Content-Type", ""); }, "unknown content type" },
        { "content type without subtype", [](auto& r) { set_header(r, "Content-Type", "application/"); },
          "unknown content type" },
        { "broken parameter", [](auto& r) { set_header(r, "Content-Type", "application/json; charset"); },
          "unknown content type" },
        { "non-ASCII content type", [](auto& r) { set_header(r, "Content-Type", "application/j\xC3\xA9son"); },
          "unknown content type" },
        { "unsupported content type", [](auto& r) { set_header(r, "Content-Type", "text/plain"); },
          "content type text/plain is not implemented" },
        { "unsupported type keeps its parameters",
          [](auto& r) { set_header(r, "Content-Type", "multipart/form-data; boundary=x"); },
          "content type multipart/form-data; boundary=x is not implemented" },
        { "missing invoke key", [key](auto& r) { remove_header(r, key); }, "missing " + key + " header" },
        { "invoke key with a control byte", [key](auto& r) { set_header(r, key, "k\x01y"); },
          key + " header value must be a string" },
        { "invoke key with DEL", [key](auto& r) { set_header(r, key, "k\x7fy"); },
          key + " header value must be a string" },
        { "invoke key with UTF-8", [key](auto& r) { set_header(r, key, "k\xC3\xA9y"); },
          key + " header value must be a string" },
        { "missing origin", [](auto& r) { remove_header(r, "Origin"); }, "missing Origin header" },
        { "origin with UTF-8", [](auto& r) { set_header(r, "Origin", "https://\xC3\xA9.example"); },
          "Origin header value must be a string" },
        { "opaque origin", [](auto& r) { set_header(r, "Origin", "null"); }, "Origin header is not a valid URL" },
        { "origin that is no URL", [](auto& r) { set_header(r, "Origin", "https://"); },
          "Origin header is not a valid URL" },
        { "missing callback", [callback](auto& r) { remove_header(r, callback); }, "missing " + callback + " header" },
        { "callback with a control byte", [callback](auto& r) { set_header(r, callback, "1\n"); },
          callback + " header value must be a string" },
        { "callback not a number", [callback](auto& r) { set_header(r, callback, "abc"); },
          callback + " header value must be a numeric string" },
        { "negative callback", [callback](auto& r) { set_header(r, callback, "-1"); },
          callback + " header value must be a numeric string" },
        { "callback above 32 bits", [callback](auto& r) { set_header(r, callback, "4294967296"); },
          callback + " header value must be a numeric string" },
        { "empty callback", [callback](auto& r) { set_header(r, callback, ""); },
          callback + " header value must be a numeric string" },
        { "bare plus", [callback](auto& r) { set_header(r, callback, "+"); },
          callback + " header value must be a numeric string" },
        { "callback with a space", [callback](auto& r) { set_header(r, callback, " 1"); },
          callback + " header value must be a numeric string" },
        { "fractional callback", [callback](auto& r) { set_header(r, callback, "1.0"); },
          callback + " header value must be a numeric string" },
        { "missing error id", [error](auto& r) { remove_header(r, error); }, "missing " + error + " header" },
        { "error id not a number", [error](auto& r) { set_header(r, error, "0x10"); },
          error + " header value must be a numeric string" },
        { "error id with UTF-8", [error](auto& r) { set_header(r, error, "\xC3\xA9"); },
          error + " header value must be a string" },
        // The first problem in reading order wins.
        { "content type before the invoke key",
          [key](auto& r) {
              // Both faults are present at once and the expected text names the one read first.
              // The order of these two edits has no effect.
              remove_header(r, key);
              set_header(r, "Content-Type", "text/html");
          },
          "content type text/html is not implemented" },
        { "invoke key before origin",
          [key](auto& r) {
              // The key is read before the origin, so the missing key is what gets reported.
              remove_header(r, "Origin");
              remove_header(r, key);
          },
          "missing " + key + " header" },
        { "origin before callback",
          [callback](auto& r) {
              // A present but bad origin wins over a callback that is missing altogether.
              remove_header(r, callback);
              set_header(r, "Origin", "nope");
          },
          "Origin header is not a valid URL" },
        { "callback before error id",
          [callback, error](auto& r) {
              // Again a bad value in an earlier header beats a missing later one.
              remove_header(r, error);
              set_header(r, callback, "x");
          },
          callback + " header value must be a numeric string" },
        { "headers before the body",
          [error](auto& r) {
              // The lone brace would give a parse error by itself; the header text shows that the
              // body was not reached.
              remove_header(r, error);
              r.body = bytes_of("{");
          },
          "missing " + error + " header" },
    };
}

}  // namespace

TEST(IpcRequest, MalformedRequestsGetTheirTexts)
{
    for (const auto& c : malformed_cases()) {
        // Built anew for each case, so changes do not add up.
        auto request = valid_request();
        c.change(request);
        EXPECT_EQ(error_text(request), c.expected) << c.what;
    }
}

TEST(IpcRequest, InvalidJsonBodyFailsWithTheReaderMessage)
{
    // Covers an empty body, input cut short, a missing value, a cut literal and a byte that is not
    // valid UTF-8.
    for (const char* body : { "", "{", "{\"a\":}", "[1,2", "nul", "{\"a\":\"\xFF\"}" }) {
        auto request = valid_request();
        request.body = bytes_of(body);
        auto text = error_text(request);
        // Only the start is compared, because the column depends on where each input breaks.
        EXPECT_TRUE(text.starts_with("parse error at line 1, column ")) << body << " -> " << text;
        // The JSON library puts its exception name in front of its messages; the page must get the
        // text without it.
        EXPECT_EQ(text.find("json.exception"), std::string::npos) << text;
    }
}

TEST(IpcRequest, OptionsIsAPreflightAnswer)
{
    platform::SchemeRequest request = valid_request();
    request.method = "OPTIONS";
    auto response = answer_ipc_method(request);
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->status, 200);
    EXPECT_TRUE(response->body.empty());
    // Asserted first, because the next line dereferences the result.
    ASSERT_NE(header(response->headers, "Access-Control-Allow-Headers"), nullptr);
    EXPECT_EQ(*header(response->headers, "Access-Control-Allow-Headers"), "*");
}

TEST(IpcRequest, OtherMethodsAreRefused)
{
    // Methods compare by case, so "post" is refused like any other unknown method.
    for (const char* method : { "GET", "PUT", "DELETE", "HEAD", "post", "" }) {
        platform::SchemeRequest request = valid_request();
        request.method = method;
        auto response = answer_ipc_method(request);
        ASSERT_TRUE(response.has_value()) << method;
        EXPECT_EQ(response->status, 405) << method;
        EXPECT_EQ(text_of(response->body), "only POST and OPTIONS are allowed");
        EXPECT_EQ(*header(response->headers, "Content-Type"), "text/plain");
    }
    // No value means the method check has nothing to answer and the request goes on to be parsed.
    EXPECT_FALSE(answer_ipc_method(valid_request()).has_value());
}

TEST(IpcRequest, GoneWebViewAnswer)
{
    auto response = webview_gone_response();
    EXPECT_EQ(response.status, 500);
    EXPECT_EQ(text_of(response.body), "failed to acquire webview reference");
    EXPECT_EQ(*header(response.headers, "Content-Type"), "text/plain");
}

TEST(IpcRequest, ReadsAWellFormedCall)
{
    auto call = parsed(valid_request());
    EXPECT_EQ(call.cmd, "plugin:app|version");
    EXPECT_EQ(call.callback, 12u);
    EXPECT_EQ(call.error, 34u);
    EXPECT_EQ(call.invoke_key, "k3y");
    // The Origin header has no path; reading it as a URL adds the closing slash.
    EXPECT_EQ(call.page_url.href(), "https://crm.lumeqra.co/");
    ASSERT_TRUE(std::holds_alternative<Json>(call.body));
    // A braced list of pairs that start with a string builds an object, here {"a":1}.
    EXPECT_EQ(std::get<Json>(call.body), Json({ { "a", 1 } }));
    EXPECT_EQ(call.headers, valid_request().headers);
    // The request does not say which web view it came from, so both labels are left empty for the
    // caller to fill in.
    EXPECT_TRUE(call.webview_label.empty());
    EXPECT_TRUE(call.window_label.empty());
}

TEST(IpcRequest, EachCallCarriesItsOwnOrigin)
{
    // Calls from pages of two origins in turn, with a refused one between them.
    const char* const origins[] = { "https://crm.lumeqra.co", "http://127.0.0.1:8080", "https://crm.lumeqra.co" };
    // The first origin comes back as the third, so a value kept from an earlier call would show in
    // at least one round.
    for (const char* origin : origins) {
        auto refused = valid_request();
        set_header(refused, "Origin", "nope");
        // Fails after the content type and key were read, and must leave nothing behind for the
        // next call.
        EXPECT_FALSE(read_ipc_call(refused).ok());
        auto request = valid_request();
        set_header(request, "Origin", origin);
        // origin() gives scheme, host and port without the slash that href() adds, so it equals
        // the header text.
        EXPECT_EQ(parsed(request).page_url.origin(), origin);
    }
}

TEST(IpcRequest, HeaderNamesMatchInAnyCase)
{
    auto request = valid_request();
    for (auto& [header_name, value] : request.headers) {
        // The cast to unsigned char is needed because tolower and toupper are undefined for
        // negative values.
        for (char& c : header_name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    auto call = parsed(request);
    EXPECT_EQ(call.callback, 12u);
    EXPECT_EQ(call.invoke_key, "k3y");

    // Starts from the lower-cased names, so the same request is read once in each form.
    for (auto& [header_name, value] : request.headers) {
        for (char& c : header_name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    EXPECT_EQ(parsed(request).error, 34u);
}

TEST(IpcRequest, TheFirstOfARepeatedHeaderCounts)
{
    // The repeats follow the originals, and each would change the result if it counted: text/plain
    // is unsupported, "x" is no number, and 99 would replace 34. Two are spelled in another case,
    // so names are matched as repeats whatever their case.
    auto request = valid_request();
    request.headers.emplace_back("content-type", "text/plain");
    request.headers.emplace_back(name(naming::invoke_key_header), "other");
    request.headers.emplace_back("ORIGIN", "https://evil.example");
    request.headers.emplace_back(name(naming::callback_header), "x");
    request.headers.emplace_back(name(naming::error_header), "99");
    auto call = parsed(request);
    EXPECT_TRUE(std::holds_alternative<Json>(call.body));
    EXPECT_EQ(call.invoke_key, "k3y");
    EXPECT_EQ(call.page_url.href(), "https://crm.lumeqra.co/");
    EXPECT_EQ(call.callback, 12u);
    EXPECT_EQ(call.error, 34u);
}

TEST(IpcRequest, ContentTypes)
{
    // Parameters, a quoted value, upper case and a trailing semicolon all still mean JSON. A
    // missing header means raw bytes, unlike an empty one, which is malformed.
    struct Case {
        std::optional<std::string> content_type;
        bool json;
    } cases[] = {
        { std::nullopt, false },
        { "application/octet-stream", false },
        { "application/json", true },
        { "application/json; charset=utf-8", true },
        { "application/json;charset=\"utf-8\"", true },
        { "Application/JSON", true },
        { "application/json;", true },
    };
    for (const auto& c : cases) {
        auto request = valid_request();
        // Taken out first, so that the nullopt case really has no content type.
        remove_header(request, "Content-Type");
        if (c.content_type)
            request.headers.emplace_back("Content-Type", *c.content_type);
        auto call = parsed(request);
        EXPECT_EQ(std::holds_alternative<Json>(call.body), c.json) << c.content_type.value_or("<none>");
        // The body is valid JSON in these cases too, yet it arrives as the same bytes, unparsed.
        if (!c.json) {
            EXPECT_EQ(std::get<Bytes>(call.body), request.body);
        }
    }
}

TEST(IpcRequest, EmptyByteBodyIsAValidPayload)
{
    auto request = valid_request();
    set_header(request, "Content-Type", "application/octet-stream");
    // An empty body is an error only for JSON, where it fails to parse; as bytes it is a payload
    // of length zero.
    request.body.clear();
    EXPECT_TRUE(std::get<Bytes>(parsed(request).body).empty());
}

TEST(IpcRequest, CallbackIdsAcceptAPlusAndTheFullRange)
{
    auto request = valid_request();
    // A plus in front of digits is accepted and "+7" reads as 7, though the malformed cases refuse
    // a bare "+".
    set_header(request, name(naming::callback_header), "+7");
    // The largest 32-bit value, 2 to the 32nd less 1; one more is among the malformed cases.
    set_header(request, name(naming::error_header), "4294967295");
    auto call = parsed(request);
    EXPECT_EQ(call.callback, 7u);
    EXPECT_EQ(call.error, 4294967295u);
}

TEST(IpcRequest, CommandComesFromTheDecodedPath)
{
    // The leading slash, the query and the fragment are not part of the command, and an empty path
    // gives an empty command without an error. Of the bad bytes, E2 9C is the start of a
    // three-byte character cut short and gives one U+FFFD. C0 cannot start a character, so C0 and
    // AF give one each. A0 may not follow ED, so ED A0 80 gives three.
    struct Case {
        const char* url;
        // The expected text is UTF-8, with U+FFFD written as EF BF BD. One literal is split before
        // "b" because the letter would otherwise be read as another hex digit of the escape.
        const char* cmd;
    } cases[] = {
        { "http://ipc.localhost/plugin%3Aevent%7Clisten", "plugin:event|listen" },
        { "ipc://localhost/plugin%3Aapp%7Cversion", "plugin:app|version" },
        { "http://ipc.localhost/plugin:app|name?ignored=1#too", "plugin:app|name" },
        { "http://ipc.localhost/", "" },
        { "http://ipc.localhost", "" },
        { "http://ipc.localhost/%E2%9C%93", "\xE2\x9C\x93" },
        // Invalid UTF-8 becomes U+FFFD, one per maximal bad sequence.
        { "http://ipc.localhost/a%FFb", "a\xEF\xBF\xBD" "b" },
        { "http://ipc.localhost/%E2%9C", "\xEF\xBF\xBD" },
        { "http://ipc.localhost/%C0%AF", "\xEF\xBF\xBD\xEF\xBF\xBD" },
        { "http://ipc.localhost/%ED%A0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" },
        // A broken escape stays as written.
        { "http://ipc.localhost/100%zz", "100%zz" },
        { "http://ipc.localhost/a/b", "a/b" },
    };
    for (const auto& c : cases) {
        auto request = valid_request();
        request.url = c.url;
        EXPECT_EQ(parsed(request).cmd, c.cmd) << c.url;
    }
}

TEST(IpcRequest, EveryAnswerCarriesTheCorsHeaders)
{
    // Gathers answers from each stage: the method check, a gone web view, malformed requests, and
    // the three kinds of command result.
    std::vector<platform::SchemeResponse> answers;
    auto options = valid_request();
    options.method = "OPTIONS";
    answers.push_back(*answer_ipc_method(options));
    auto get = valid_request();
    get.method = "GET";
    answers.push_back(*answer_ipc_method(get));
    answers.push_back(webview_gone_response());
    for (const auto& c : malformed_cases()) {
        auto request = valid_request();
        c.change(request);
        // Throws if a case parses after all, which fails the test.
        answers.push_back(std::get<platform::SchemeResponse>(parse_ipc_post(request)));
    }
    answers.push_back(ipc_response(ok_json(Json::object())));
    // Bytes take another form than JSON, so their answer is checked separately.
    answers.push_back(ipc_response(InvokeOkBytes { { 1, 2, 3 } }));
    answers.push_back(ipc_response(failure("nope")));

    for (const auto& answer : answers) {
        const auto* allow_origin = header(answer.headers, "Access-Control-Allow-Origin");
        const auto* expose = header(answer.headers, "Access-Control-Expose-Headers");
        ASSERT_NE(allow_origin, nullptr) << answer.status << " " << text_of(answer.body);
        ASSERT_NE(expose, nullptr) << answer.status << " " << text_of(answer.body);
        EXPECT_EQ(*allow_origin, "*");
        // A page on another origin can read only a few standard response headers unless the others
        // are exposed. Without this it could not tell an error from a result, as both come with
        // status 200.
        EXPECT_EQ(*expose, naming::response_kind_header);
    }
}

TEST(IpcRequest, HeadersDecideBeforeTheBodyIsRead)
{
    // Returns a check with its own copy of the wanted key, so it does not depend on the argument
    // staying alive.
    const auto key_is = [](std::string wanted) {
        return [wanted](std::string_view key) { return key == wanted; };
    };
    // No value from the gate means no objection.
    const IpcRefusal grants_all = [](std::string_view, const Url&) { return std::optional<InvokeResponse>(); };
    // Malformed headers get the texts read_ipc_call gives them.
    for (const auto& c : malformed_cases()) {
        auto request = valid_request();
        c.change(request);
        // The key check is given the right key, so a drop here would come from the request itself.
        // A missing or unreadable key must still get its text and not be dropped.
        auto screening = screen_ipc_post(request, key_is("k3y"), grants_all);
        const auto* answer = std::get_if<platform::SchemeResponse>(&screening);
        ASSERT_NE(answer, nullptr) << c.what;
        EXPECT_EQ(answer->status, 500) << c.what;
        EXPECT_EQ(text_of(answer->body), c.expected) << c.what;
    }

    EXPECT_TRUE(std::holds_alternative<platform::DropSchemeRequest>(screen_ipc_post(valid_request(), key_is("other"), grants_all)))
        << "a wrong key is dropped unread";

    // A call the gate refuses gets the gate's answer, judged from the head alone.
    std::vector<std::string> judged;
    // Notes what the gate was asked, which shows both that it saw the decoded command with the
    // page URL and how often it was called.
    const IpcRefusal refuses = [&judged](std::string_view cmd, const Url& page_url) {
        judged.push_back(std::string(cmd) + " " + page_url.href());
        return std::optional<InvokeResponse>(failure(Json("not allowed")));
    };
    auto refused = valid_request();
    auto screening = screen_ipc_post(refused, key_is("k3y"), refuses);
    const auto* answer = std::get_if<platform::SchemeResponse>(&screening);
    ASSERT_NE(answer, nullptr);
    // A refusal by the gate is an ordinary command error: status 200 with the kind "error", where
    // a malformed request gets 500 and no kind.
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(*header(answer->headers, naming::response_kind_header), "error");
    // The quotes belong to the body, since the failure value is sent as JSON.
    EXPECT_EQ(text_of(answer->body), "\"not allowed\"");
    EXPECT_EQ(judged, std::vector<std::string> {"plugin:app|version https://crm.lumeqra.co/"});
    EXPECT_TRUE(std::holds_alternative<platform::DropSchemeRequest>(screen_ipc_post(valid_request(), key_is("other"), refuses)));
    EXPECT_EQ(judged.size(), 1u) << "a wrong key is dropped before the gate is asked";

    struct BoundCase {
        // Null takes the header away; such a body counts as raw bytes and gets the larger upload
        // bound.
        const char* content_type;
        std::size_t limit;
    } bounds[] = {
        { "application/json", max_json_body_bytes },
        { "application/json; charset=utf-8", max_json_body_bytes },
        { "application/octet-stream", max_bytes_body_bytes },
        { nullptr, max_bytes_body_bytes },
    };
    for (const auto& c : bounds) {
        auto request = valid_request();
        if (c.content_type)
            set_header(request, "Content-Type", c.content_type);
        else
            remove_header(request, "Content-Type");
        auto screening = screen_ipc_post(request, key_is("k3y"), grants_all);
        // The go-ahead carries the limit and a finished 413 answer, so whoever reads the body can
        // stop at the limit and reply without coming back here.
        const auto* read = std::get_if<platform::ReadSchemeBody>(&screening);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->limit, c.limit);
        EXPECT_EQ(read->too_large.status, 413);
        EXPECT_EQ(text_of(read->too_large.body), "request body larger than " + std::to_string(c.limit) + " bytes");
        EXPECT_EQ(*header(read->too_large.headers, "Content-Type"), "text/plain");
        // The page needs the CORS header to see the 413 at all; without it the browser would
        // report only a failed request.
        EXPECT_NE(header(read->too_large.headers, "Access-Control-Allow-Origin"), nullptr);
    }
}

TEST(IpcRequest, AJsonBodyOverItsBoundIsAnsweredTooLargeUnparsed)
{
    auto request = valid_request();
    // One byte more than the bound, the smallest size that has to be refused.
    request.body.assign(max_json_body_bytes + 1, '[');  // never parsed, so never too deep
    auto outcome = parse_ipc_post(request);
    const auto* answer = std::get_if<platform::SchemeResponse>(&outcome);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->status, 413);

    // Raw bytes of that size are an upload, and are taken.
    set_header(request, "Content-Type", "application/octet-stream");
    // Same body, other content type: the request was passed by const reference or copy before, so
    // it still holds its bytes, and only this last use moves it.
    outcome = parse_ipc_post(std::move(request));
    ASSERT_TRUE(std::holds_alternative<InvokeRequest>(outcome));
    // The full size shows that nothing was cut off on the way.
    EXPECT_EQ(std::get<Bytes>(std::get<InvokeRequest>(outcome).body).size(), max_json_body_bytes + 1);
}
