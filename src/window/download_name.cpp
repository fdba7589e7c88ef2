#include "window/download_name.h"

#include "notification/desktop_notification.h"

namespace kole::window {

namespace {

// Enough for any real folder; a folder where this many copies exist is left alone.
constexpr unsigned max_numbered_names = 9999;

bool is_control(unsigned char c)
{
    return c < 0x20 || c == 0x7f;
}

std::string_view trim_spaces_and_dots(std::string_view text)
{
    const auto first = text.find_first_not_of(" .");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" .");
    return text.substr(first, last - first + 1);
}

// Where the number goes: before the extension, and before both parts of the
// compound archive extensions, so that "logs.tar.gz" becomes "logs (1).tar.gz".
std::size_t extension_start(std::string_view name)
{
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return name.size();
    const auto before = name.substr(0, dot);
    if (before.size() > 4 && before.substr(before.size() - 4) == ".tar")
        return dot - 4;
    return dot;
}

// The longest start of `text` of at most `max_bytes` bytes that ends on a UTF-8
// character boundary.
std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes)
{
    if (text.size() <= max_bytes)
        return text;
    std::size_t end = max_bytes;
    // Continuation bytes (10xxxxxx) belong to the character before them.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

}  // namespace

std::string shorten_file_name(std::string_view name, std::size_t max_bytes)
{
    if (name.size() <= max_bytes)
        return std::string(name);
    const auto split = extension_start(name);
    const auto extension = name.substr(split);
    // An extension that leaves no room for a stem is no extension worth keeping.
    if (extension.size() > max_bytes / 2)
        return std::string(trim_spaces_and_dots(utf8_prefix(name, max_bytes)));
    const auto stem = utf8_prefix(name.substr(0, split), max_bytes - extension.size());
    return std::string(stem) + std::string(extension);
}

std::string download_file_name(std::string_view suggested)
{
    const auto slash = suggested.find_last_of("/\\");
    if (slash != std::string_view::npos)
        suggested.remove_prefix(slash + 1);
    std::string name;
    for (const char c : suggested) {
        if (!is_control(static_cast<unsigned char>(c)))
            name += c;
    }
    // Leading dots would hide the file; trailing ones and spaces confuse file managers.
    name = shorten_file_name(trim_spaces_and_dots(name), max_download_name_bytes);
    return name.empty() ? "download" : name;
}

std::string numbered_file_name(std::string_view name, unsigned n)
{
    if (n == 0)
        return std::string(name);
    const auto split = extension_start(name);
    return std::string(name.substr(0, split)) + " (" + std::to_string(n) + ")" + std::string(name.substr(split));
}

Result<std::filesystem::path> claim_download_path(const std::filesystem::path& folder, std::string_view name,
                                                  const std::function<Claim(const std::filesystem::path&)>& claim)
{
    for (unsigned n = 0; n <= max_numbered_names; ++n) {
        auto path = folder / numbered_file_name(name, n);
        switch (claim(path)) {
        case Claim::claimed:
            return path;
        case Claim::taken:
            continue;
        case Claim::failed:
            return Error("cannot create " + path.string());
        }
    }
    return Error("too many files named like " + std::string(name) + " in " + folder.string());
}

DownloadNotice download_finished_notice(std::string_view product, const std::filesystem::path& saved)
{
    return {std::string(product) + ": " + saved.filename().string() + " downloaded",
            notification::escape_notification_markup("Saved in " + saved.parent_path().string())};
}

DownloadNotice download_failed_notice(std::string_view product, std::string_view file_name, std::string_view reason)
{
    // The reason may name the file, whose name the server chose.
    return {std::string(product) + ": " + std::string(file_name) + " could not be downloaded",
            notification::escape_notification_markup(reason)};
}

DownloadNotice download_refused_notice(std::string_view product, std::string_view file_name)
{
    return {std::string(product) + ": " + std::string(file_name) + " was not downloaded",
            "The page started several downloads by itself in a short time."};
}

}  // namespace kole::window
