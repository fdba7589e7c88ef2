#include "bridge/ipc_response.h"
#include "config/naming.h"

#include <gtest/gtest.h>

using namespace kole;
using namespace kole::bridge;

namespace {

std::string header(const platform::Headers& headers, std::string_view wanted)
{
    for (const auto& [name, value] : headers) {
        if (name == wanted)
            return value;
    }
    return "<absent>";
}

std::string body_text(const platform::SchemeResponse& response)
{
    return std::string(response.body.begin(), response.body.end());
}

}  // namespace

TEST(IpcResponse, Forms)
{
    struct Case {
        const char* what;
        InvokeResponse response;
        const char* kind;
        const char* content_type;
        std::string body;
    } cases[] = {
        { "JSON result", ok_json(Json { { "a", "b" } }), "ok", "application/json", R"({"a":"b"})" },
        { "null result", ok_json(nullptr), "ok", "application/json", "null" },
        { "bytes result", InvokeOkBytes { { 0, 255, 10 } }, "ok", "application/octet-stream",
          std::string("\x00\xFF\n", 3) },
        { "text failure", failure("Command x not found"), "error", "application/json", R"("Command x not found")" },
        { "object failure", InvokeFailure { Json { { "code", 3 } } }, "error", "application/json", R"({"code":3})" },
    };
    for (const auto& c : cases) {
        auto response = ipc_response(c.response);
        EXPECT_EQ(response.status, 200) << c.what;
        EXPECT_EQ(header(response.headers, naming::response_kind_header), c.kind) << c.what;
        EXPECT_EQ(header(response.headers, "Content-Type"), c.content_type) << c.what;
        EXPECT_EQ(body_text(response), c.body) << c.what;
    }
}

TEST(IpcResponse, UnwritableFailureBecomesTheWriterMessage)
{
    auto response = ipc_response(failure("bad \xFF byte"));
    EXPECT_EQ(header(response.headers, naming::response_kind_header), "error");
    auto body = Json::parse(body_text(response));
    ASSERT_TRUE(body.is_string());
    EXPECT_NE(body.get<std::string>().find("invalid UTF-8"), std::string::npos) << body;
}
