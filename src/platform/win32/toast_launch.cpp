/*
 * Builds and reads the strings that tie a toast to one run of the program. The writer and the
 * reader of the launch argument share a prefix and a fixed-width run, so their format has to
 * change together. The run number comes from this_run, which draws it once per process and then
 * returns the same value.
 */
#include "platform/win32/toast_launch.h"

#include "notification/toast_tag.h"
#include "platform/platform.h"
#include "platform/win32/windows_headers.h"

#include <charconv>
#include <cstdio>
#include <span>

namespace kole::platform::win32 {

namespace {

constexpr std::string_view launch_prefix = "kole-toast:";
constexpr std::string_view toast_element = "<toast ";

std::string hex16(std::uint64_t value)
{
    // Sixteen digits and the terminator; the zero padding keeps the run's width fixed.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

}  // namespace

std::string toast_launch_argument(std::uint64_t run, std::uint64_t id)
{
    return std::string(launch_prefix) + hex16(run) + ":" + std::to_string(id);
}

std::optional<std::uint64_t> toast_of_run(std::wstring_view argument, std::uint64_t run)
{
    // The argument is ours only when it is plain ASCII; anything else is some other text.
    std::string text;
    for (const wchar_t c : argument) {
        if (c <= 0 || c > 0x7e)
            return std::nullopt;
        text.push_back(static_cast<char>(c));
    }
    const std::string expected = std::string(launch_prefix) + hex16(run) + ":";
    if (!text.starts_with(expected) || text.size() == expected.size())
        return std::nullopt;
    std::uint64_t id = 0;
    const char* first = text.data() + expected.size();
    const char* last = text.data() + text.size();
    auto [end, error] = std::from_chars(first, last, id);
    // Only what std::to_string writes passes: "12x" stops before last, "012" starts with a zero,
    // and a number past 64 bits sets error. Id 0 is refused too.
    if (error != std::errc() || end != last || *first == '0')
        return std::nullopt;
    return id;
}

std::string with_launch_argument(std::string document, std::string_view argument)
{
    if (!document.starts_with(toast_element))
        return document;
    document.insert(toast_element.size(), "launch=\"" + std::string(argument) + "\" ");
    return document;
}

std::string own_toast_tag(std::uint64_t run, std::uint64_t id)
{
    char id_text[17];
    std::snprintf(id_text, sizeof id_text, "%llx", static_cast<unsigned long long>(id));
    // The id is kept whole, so that tags of one run never repeat; the run fills the
    // rest: 40 bits of it up to id 0xffff keep other runs' tags apart.
    constexpr std::size_t room = notification::toast_tag_limit - 2;
    // With a room of 14, id 0x2a keeps its 2 digits and takes 12 of the run's. A longer id loses
    // its leading digits, so the subtraction below cannot wrap.
    std::string_view id_hex = id_text;
    if (id_hex.size() > room)
        id_hex.remove_prefix(id_hex.size() - room);
    return "r" + hex16(run).substr(0, room - id_hex.size()) + "-" + std::string(id_hex);
}

std::uint64_t this_run()
{
    static const std::uint64_t run = [] {
        std::uint64_t value = 0;
        // Without random bytes, the process id in the upper half tells apart runs that start at
        // the same tick.
        if (!platform::fill_random(std::span(reinterpret_cast<std::uint8_t*>(&value), sizeof value)))
            value = static_cast<std::uint64_t>(GetTickCount64()) ^ (static_cast<std::uint64_t>(GetCurrentProcessId()) << 32);
        return value;
    }();
    return run;
}

}  // namespace kole::platform::win32
