#include "bridge/command_args.h"

#include "base/json_describe.h"
#include "bridge/json_values.h"

namespace kole::bridge {

namespace {

template<ArgumentType T>
Result<T> read_value(const Json& value)
{
    if constexpr (std::same_as<T, std::string>)
        return read_string(value);
    else if constexpr (std::same_as<T, bool>)
        return read_bool(value);
    else if constexpr (std::same_as<T, std::uint32_t>)
        return read_u32(value);
    else if constexpr (std::same_as<T, std::int32_t>)
        return read_i32(value);
    else if constexpr (std::same_as<T, std::uint64_t>)
        return read_u64(value);
    else if constexpr (std::same_as<T, double>)
        return read_f64(value);
    else if constexpr (std::same_as<T, std::vector<std::string>>)
        return read_string_list(value);
    else
        return value;
}

}  // namespace

CommandArgs::CommandArgs(std::string_view command, const InvokeBody& body)
    : m_command(command)
    , m_body(body)
{
}

Error CommandArgs::invalid(std::string_view key, std::string_view reason) const
{
    return Error(invalid_args_message(key, m_command, reason));
}

Result<const Json*> CommandArgs::member(std::string_view key) const
{
    const auto* payload = std::get_if<Json>(&m_body);
    if (!payload) {
        return invalid(key, "command " + m_command + " expected a value for key " + std::string(key)
                                + " but the IPC call used a bytes payload");
    }
    if (!payload->is_object())
        return static_cast<const Json*>(nullptr);
    auto found = payload->find(key);
    return found == payload->end() ? nullptr : &*found;
}

template<ArgumentType T>
Result<T> CommandArgs::read(std::string_view key, const Json& value) const
{
    if constexpr (std::same_as<T, ChannelId>) {
        // A channel that is not a string at all is an argument error; a string of the
        // wrong form has its own text.
        if (!value.is_string())
            return invalid(key, invalid_type_message(value, "a string"));
        return parse_channel_value(value.get_ref<const std::string&>());
    } else {
        auto read = read_value<T>(value);
        if (!read)
            return invalid(key, read.error().message());
        return read;
    }
}

template<ArgumentType T>
Result<T> CommandArgs::required(std::string_view key) const
{
    auto found = member(key);
    if (!found)
        return found.error();
    if (!found.value())
        return invalid(key, "command " + m_command + " missing required key " + std::string(key));
    return read<T>(key, *found.value());
}

template<ArgumentType T>
Result<std::optional<T>> CommandArgs::optional(std::string_view key) const
{
    auto found = member(key);
    if (!found)
        return found.error();
    if (!found.value() || found.value()->is_null())
        return std::optional<T>();
    auto read = this->read<T>(key, *found.value());
    if (!read)
        return read.error();
    return std::optional<T>(std::move(read.value()));
}

#define KOLE_INSTANTIATE_ARGUMENT(T)                                                 \
    template Result<T> CommandArgs::required<T>(std::string_view) const;             \
    template Result<std::optional<T>> CommandArgs::optional<T>(std::string_view) const;

KOLE_INSTANTIATE_ARGUMENT(std::string)
KOLE_INSTANTIATE_ARGUMENT(bool)
KOLE_INSTANTIATE_ARGUMENT(std::uint32_t)
KOLE_INSTANTIATE_ARGUMENT(std::int32_t)
KOLE_INSTANTIATE_ARGUMENT(std::uint64_t)
KOLE_INSTANTIATE_ARGUMENT(double)
KOLE_INSTANTIATE_ARGUMENT(Json)
KOLE_INSTANTIATE_ARGUMENT(std::vector<std::string>)
KOLE_INSTANTIATE_ARGUMENT(ChannelId)

#undef KOLE_INSTANTIATE_ARGUMENT

}  // namespace kole::bridge
