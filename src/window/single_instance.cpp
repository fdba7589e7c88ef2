#include "window/single_instance.h"

#include <cstdint>
#include <cstdio>

namespace kole::window {

namespace {

bool is_ascii_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_ascii_digit(char c)
{
    return c >= '0' && c <= '9';
}

// FNV-1a: stable across builds and platforms, unlike std::hash, so every build of
// the program finds the same name for a folder.
std::uint64_t fnv1a(std::string_view bytes)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char byte : bytes) {
        hash ^= byte;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

// A bus name's elements hold [A-Za-z0-9_-] and never start with a digit; object path
// elements hold only [A-Za-z0-9_]. Underscores serve both.
std::string name_element(std::string_view text)
{
    std::string element;
    if (text.empty() || is_ascii_digit(text.front()))
        element += '_';
    for (char c : text)
        element += is_ascii_letter(c) || is_ascii_digit(c) ? c : '_';
    return element;
}

}  // namespace

std::string instance_name(std::string_view identifier, const std::filesystem::path& profile_folder)
{
    std::string name;
    for (std::size_t start = 0; start <= identifier.size();) {
        auto end = identifier.find('.', start);
        if (end == std::string_view::npos)
            end = identifier.size();
        if (end > start)
            name += name_element(identifier.substr(start, end - start)) + '.';
        start = end + 1;
    }
    return name + "profile_" + profile_hash(profile_folder);
}

std::string profile_hash(const std::filesystem::path& profile_folder)
{
    // The folder's own bytes, so that differently spelt folders that are the same file
    // system object may still get two hashes; the program always spells its own folder
    // the same way.
    const auto& native = profile_folder.native();
    const std::string_view bytes(reinterpret_cast<const char*>(native.data()),
                                 native.size() * sizeof(native[0]));
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv1a(bytes)));
    return hash;
}

std::string instance_object_path(std::string_view instance_name)
{
    std::string path = "/";
    for (char c : instance_name)
        path += c == '.' ? '/' : c;
    return path;
}

std::string token_for(const StartupTokens& tokens, WindowSystem system)
{
    const auto& preferred = system == WindowSystem::x11 ? tokens.startup_id : tokens.activation_token;
    const auto& other = system == WindowSystem::x11 ? tokens.activation_token : tokens.startup_id;
    return preferred.empty() ? other : preferred;
}

}  // namespace kole::window
