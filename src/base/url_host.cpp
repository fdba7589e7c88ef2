#include "base/url_host.h"

#include "base/domain_to_ascii.h"
#include "base/url_percent.h"

#include <array>
#include <cstdint>
#include <optional>

namespace kole::url_detail {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_forbidden_host_code_point(unsigned char c)
{
    switch (c) {
    case 0x00: case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':':
    case '<': case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
        return true;
    default:
        return false;
    }
}

bool is_forbidden_domain_code_point(unsigned char c)
{
    return is_forbidden_host_code_point(c) || c < 0x20 || c == '%' || c == 0x7F;
}

// Parses one dotted part of an IPv4 address: decimal, "0x" hex or "0" octal.
// Values are saturated well above 2^32 so huge inputs cannot overflow.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input)
{
    if (input.empty()) {
        return std::nullopt;
    }
    unsigned radix = 10;
    if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
        input.remove_prefix(2);
        radix = 16;
    } else if (input.size() >= 2 && input[0] == '0') {
        input.remove_prefix(1);
        radix = 8;
    }
    constexpr std::uint64_t saturated = std::uint64_t{1} << 40;
    std::uint64_t value = 0;
    for (const char c : input) {
        const int digit = hex_value(c);
        if (digit < 0 || static_cast<unsigned>(digit) >= radix) {
            return std::nullopt;
        }
        value = value * radix + static_cast<unsigned>(digit);
        if (value > saturated) {
            value = saturated;
        }
    }
    return value;
}

bool ends_in_a_number(std::string_view domain)
{
    if (!domain.empty() && domain.back() == '.') {
        domain.remove_suffix(1);
    }
    const auto dot = domain.rfind('.');
    const std::string_view last = dot == std::string_view::npos ? domain : domain.substr(dot + 1);
    if (last.empty()) {
        return false;
    }
    bool all_digits = true;
    for (const char c : last) {
        all_digits = all_digits && is_digit(c);
    }
    return all_digits || parse_ipv4_number(last).has_value();
}

Result<Host> parse_ipv4(std::string_view input)
{
    if (!input.empty() && input.back() == '.') {
        input.remove_suffix(1);
    }
    std::array<std::uint64_t, 4> numbers{};
    std::size_t count = 0;
    std::size_t start = 0;
    while (true) {
        const auto dot = input.find('.', start);
        const auto part = input.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (count == numbers.size()) {
            return Error("IPv4 address with too many parts");
        }
        const auto number = parse_ipv4_number(part);
        if (!number) {
            return Error("invalid IPv4 address");
        }
        numbers[count++] = *number;
        if (dot == std::string_view::npos) {
            break;
        }
        start = dot + 1;
    }
    for (std::size_t i = 0; i + 1 < count; ++i) {
        if (numbers[i] > 255) {
            return Error("IPv4 address part out of range");
        }
    }
    std::uint64_t address = numbers[count - 1];
    if (address >= (std::uint64_t{1} << (8 * (5 - count)))) {
        return Error("IPv4 address out of range");
    }
    for (std::size_t i = 0; i + 1 < count; ++i) {
        address += numbers[i] << (8 * (3 - i));
    }
    Host host{Url::HostKind::ipv4, {}};
    for (int shift = 24; shift >= 0; shift -= 8) {
        host.text += std::to_string((address >> shift) & 0xFF);
        if (shift != 0) {
            host.text += '.';
        }
    }
    return host;
}

std::optional<std::array<std::uint16_t, 8>> parse_ipv6_pieces(std::string_view input)
{
    std::array<std::uint16_t, 8> address{};
    std::size_t piece = 0;
    std::optional<std::size_t> compress;
    std::size_t p = 0;
    const auto at = [&](std::size_t i) { return i < input.size() ? input[i] : '\0'; };
    const auto at_end = [&] { return p >= input.size(); };

    if (at(p) == ':') {
        if (at(p + 1) != ':') {
            return std::nullopt;
        }
        p += 2;
        compress = ++piece;
    }
    while (!at_end()) {
        if (piece == 8) {
            return std::nullopt;
        }
        if (input[p] == ':') {
            if (compress) {
                return std::nullopt;
            }
            ++p;
            compress = ++piece;
            continue;
        }
        unsigned value = 0;
        std::size_t length = 0;
        while (length < 4 && !at_end() && hex_value(input[p]) >= 0) {
            value = value * 16 + static_cast<unsigned>(hex_value(input[p]));
            ++p;
            ++length;
        }
        if (!at_end() && input[p] == '.') {
            // An embedded IPv4 address fills the last two pieces.
            if (length == 0 || piece > 6) {
                return std::nullopt;
            }
            p -= length;
            int numbers_seen = 0;
            while (!at_end()) {
                if (numbers_seen > 0) {
                    if (input[p] == '.' && numbers_seen < 4) {
                        ++p;
                    } else {
                        return std::nullopt;
                    }
                }
                if (at_end() || !is_digit(input[p])) {
                    return std::nullopt;
                }
                std::optional<unsigned> ipv4_piece;
                while (!at_end() && is_digit(input[p])) {
                    const unsigned number = static_cast<unsigned>(input[p] - '0');
                    if (!ipv4_piece) {
                        ipv4_piece = number;
                    } else if (*ipv4_piece == 0) {
                        return std::nullopt;
                    } else {
                        ipv4_piece = *ipv4_piece * 10 + number;
                    }
                    if (*ipv4_piece > 255) {
                        return std::nullopt;
                    }
                    ++p;
                }
                address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4) {
                    ++piece;
                }
            }
            if (numbers_seen != 4) {
                return std::nullopt;
            }
            break;
        }
        if (!at_end() && input[p] == ':') {
            ++p;
            if (at_end()) {
                return std::nullopt;
            }
        } else if (!at_end()) {
            return std::nullopt;
        }
        address[piece++] = static_cast<std::uint16_t>(value);
    }
    if (compress) {
        std::size_t swaps = piece - *compress;
        piece = 7;
        while (piece != 0 && swaps > 0) {
            std::swap(address[piece], address[*compress + swaps - 1]);
            --piece;
            --swaps;
        }
    } else if (piece != 8) {
        return std::nullopt;
    }
    return address;
}

// Writes the address with its first longest run of zero pieces (two or more) as "::".
std::string serialize_ipv6(const std::array<std::uint16_t, 8>& address)
{
    std::optional<std::size_t> compress;
    std::size_t best = 1;
    for (std::size_t i = 0; i < 8;) {
        if (address[i] != 0) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < 8 && address[end] == 0) {
            ++end;
        }
        if (end - i > best) {
            best = end - i;
            compress = i;
        }
        i = end;
    }
    std::string out = "[";
    constexpr char hex[] = "0123456789abcdef";
    for (std::size_t i = 0; i < 8; ++i) {
        if (compress && i == *compress) {
            out += i == 0 ? "::" : ":";
            i += best - 1;
            continue;
        }
        const unsigned piece = address[i];
        bool started = false;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const unsigned digit = (piece >> shift) & 0xF;
            if (digit != 0 || started || shift == 0) {
                out += hex[digit];
                started = true;
            }
        }
        if (i != 7) {
            out += ':';
        }
    }
    out += ']';
    return out;
}

bool has_punycode_label(std::string_view domain)
{
    for (std::size_t start = 0; start <= domain.size();) {
        const auto dot = domain.find('.', start);
        const auto end = dot == std::string_view::npos ? domain.size() : dot;
        const auto label = domain.substr(start, end - start);
        if (label.size() >= 4 && (label[0] | 0x20) == 'x' && (label[1] | 0x20) == 'n' && label[2] == '-'
            && label[3] == '-')
            return true;
        start = end + 1;
    }
    return false;
}

bool has_non_ascii(std::string_view text)
{
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    }
    return false;
}

Result<Host> parse_domain(std::string_view input)
{
    std::string domain = percent_decode(input);
    // Unicode and punycode domains take the whole domain-to-ASCII step; the others
    // only its ASCII part, lowercasing, which gives the same answer.
    if (has_non_ascii(domain) || has_punycode_label(domain)) {
        auto ascii = domain_to_ascii(domain);
        if (!ascii) {
            return ascii.error();
        }
        domain = std::move(*ascii);
    }
    for (char& c : domain) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            return Error("non-ASCII host");
        }
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (is_forbidden_domain_code_point(byte)) {
            return Error("forbidden host code point");
        }
    }
    if (domain.empty()) {
        return Error("empty host");
    }
    if (ends_in_a_number(domain)) {
        return parse_ipv4(domain);
    }
    return Host{Url::HostKind::domain, std::move(domain)};
}

}  // namespace

Result<Host> parse_host(std::string_view input, HostSyntax syntax)
{
    if (!input.empty() && input.front() == '[') {
        if (input.size() < 2 || input.back() != ']') {
            return Error("unclosed IPv6 address");
        }
        const auto pieces = parse_ipv6_pieces(input.substr(1, input.size() - 2));
        if (!pieces) {
            return Error("invalid IPv6 address");
        }
        return Host{Url::HostKind::ipv6, serialize_ipv6(*pieces)};
    }
    if (syntax == HostSyntax::special) {
        return parse_domain(input);
    }
    if (input.empty()) {
        return Host{Url::HostKind::empty, {}};
    }
    Host host{Url::HostKind::opaque, {}};
    host.text.reserve(input.size());
    for (const char c : input) {
        const auto byte = static_cast<unsigned char>(c);
        if (is_forbidden_host_code_point(byte)) {
            return Error("forbidden host code point");
        }
        append_percent_encoded(host.text, byte, EncodeSet::c0_control);
    }
    return host;
}

}  // namespace kole::url_detail
