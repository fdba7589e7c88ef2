#include "bridge/json_text.h"

namespace kole::bridge {

std::string json_reader_message(const nlohmann::json::exception& error)
{
    std::string_view message = error.what();
    if (message.starts_with("[json.exception.")) {
        auto tag_end = message.find("] ");
        if (tag_end != std::string_view::npos)
            message.remove_prefix(tag_end + 2);
    }
    return std::string(message);
}

Result<nlohmann::json> read_json(std::string_view text)
{
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& error) {
        return Error(json_reader_message(error));
    }
}

Result<std::string> write_json(const nlohmann::json& value)
{
    try {
        return value.dump();
    } catch (const nlohmann::json::exception& error) {
        return Error(json_reader_message(error));
    }
}

std::string write_json_lossy(const nlohmann::json& value)
{
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace kole::bridge
