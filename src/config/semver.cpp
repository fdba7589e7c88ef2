#include "config/semver.h"

#include <charconv>
#include <vector>

namespace kole::config {

namespace {

bool is_identifier_char(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// A numeric part: digits only, no leading zero unless it is "0".
Result<std::uint64_t> parse_number(std::string_view part, std::string_view what)
{
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (part.empty() || ec != std::errc() || end != part.data() + part.size())
        return Error("invalid " + std::string(what) + " version number");
    if (part.size() > 1 && part.front() == '0')
        return Error("invalid leading zero in " + std::string(what) + " version number");
    return value;
}

// Dot-separated identifiers; numeric ones in a pre-release may not have leading zeros.
Result<std::string> parse_identifiers(std::string_view text, bool numeric_without_leading_zero, std::string_view what)
{
    std::size_t start = 0;
    while (true) {
        auto dot = text.find('.', start);
        auto identifier = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (identifier.empty())
            return Error("empty identifier segment in " + std::string(what));
        bool all_digits = true;
        for (char c : identifier) {
            if (!is_identifier_char(c))
                return Error("unexpected character in " + std::string(what));
            all_digits = all_digits && c >= '0' && c <= '9';
        }
        if (numeric_without_leading_zero && all_digits && identifier.size() > 1 && identifier.front() == '0')
            return Error("invalid leading zero in " + std::string(what));
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    return std::string(text);
}

}  // namespace

Result<SemVer> parse_semver(std::string_view text)
{
    SemVer version;
    auto plus = text.find('+');
    if (plus != std::string_view::npos) {
        auto build = parse_identifiers(text.substr(plus + 1), false, "build metadata");
        if (!build)
            return build.error();
        version.build = std::move(build).value();
        text = text.substr(0, plus);
    }
    auto dash = text.find('-');
    if (dash != std::string_view::npos) {
        auto pre = parse_identifiers(text.substr(dash + 1), true, "pre-release identifier");
        if (!pre)
            return pre.error();
        version.pre_release = std::move(pre).value();
        text = text.substr(0, dash);
    }
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (auto dot = text.find('.'); dot != std::string_view::npos; dot = text.find('.', start)) {
        parts.push_back(text.substr(start, dot - start));
        start = dot + 1;
    }
    parts.push_back(text.substr(start));
    if (parts.size() != 3)
        return Error("unexpected end of input while parsing version");
    std::uint64_t* fields[] = {&version.major, &version.minor, &version.patch};
    const char* names[] = {"major", "minor", "patch"};
    for (std::size_t i = 0; i < 3; ++i) {
        auto number = parse_number(parts[i], names[i]);
        if (!number)
            return number.error();
        *fields[i] = number.value();
    }
    return version;
}

std::string SemVer::to_string() const
{
    std::string text = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    if (!pre_release.empty())
        text += "-" + pre_release;
    if (!build.empty())
        text += "+" + build;
    return text;
}

}  // namespace kole::config
