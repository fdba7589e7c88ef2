#include "base/url.h"

#include "base/url_host.h"
#include "base/url_percent.h"

#include <cstddef>
#include <utility>

namespace kole {

using url_detail::append_percent_encoded;
using url_detail::EncodeSet;
using url_detail::hex_value;
using url_detail::HostSyntax;

namespace {

constexpr int end_of_input = -1;

bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
char to_lower(int c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); }

bool is_c0_or_space(char c) { return static_cast<unsigned char>(c) <= 0x20; }
bool is_tab_or_newline(char c) { return c == '\t' || c == '\n' || c == '\r'; }

bool equals_ignoring_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (to_lower(a[i]) != to_lower(b[i])) {
            return false;
        }
    }
    return true;
}

bool is_single_dot_segment(std::string_view s) { return s == "." || equals_ignoring_case(s, "%2e"); }

bool is_double_dot_segment(std::string_view s)
{
    return s == ".." || equals_ignoring_case(s, ".%2e") || equals_ignoring_case(s, "%2e.") ||
           equals_ignoring_case(s, "%2e%2e");
}

bool is_windows_drive_letter(std::string_view s) { return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|'); }
bool is_normalized_windows_drive_letter(std::string_view s) { return s.size() == 2 && is_alpha(s[0]) && s[1] == ':'; }

bool starts_with_windows_drive_letter(std::string_view s)
{
    if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) {
        return false;
    }
    return s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#';
}

bool is_special_scheme(std::string_view scheme)
{
    return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
           scheme == "file";
}

Error failure(std::string_view reason) { return Error("invalid URL: " + std::string(reason)); }

}  // namespace

// The basic URL parser's state machine, without state overrides (the shell has no
// URL setters). Works on bytes: every byte of a multi-byte UTF-8 sequence is
// percent-encoded wherever a code point above U+007E would be.
class UrlParser {
public:
    UrlParser(std::string_view input, const Url* base) : m_base(base)
    {
        while (!input.empty() && is_c0_or_space(input.front())) {
            input.remove_prefix(1);
        }
        while (!input.empty() && is_c0_or_space(input.back())) {
            input.remove_suffix(1);
        }
        bool has_tab_or_newline = false;
        for (const char c : input) {
            has_tab_or_newline = has_tab_or_newline || is_tab_or_newline(c);
        }
        if (has_tab_or_newline) {
            m_stripped.reserve(input.size());
            for (const char c : input) {
                if (!is_tab_or_newline(c)) {
                    m_stripped.push_back(c);
                }
            }
            input = m_stripped;
        }
        m_input = input;
    }

    Result<Url> run();

private:
    enum class State {
        scheme_start,
        scheme,
        no_scheme,
        special_relative_or_authority,
        path_or_authority,
        relative,
        relative_slash,
        special_authority_slashes,
        special_authority_ignore_slashes,
        authority,
        host,
        port,
        file,
        file_slash,
        file_host,
        path_start,
        path,
        opaque_path,
        query,
        fragment,
    };

    int at(std::ptrdiff_t i) const
    {
        return i >= 0 && static_cast<std::size_t>(i) < m_input.size() ? static_cast<unsigned char>(m_input[i])
                                                                         : end_of_input;
    }
    std::string_view rest(std::ptrdiff_t i) const { return m_input.substr(static_cast<std::size_t>(i)); }

    void set_scheme(std::string scheme)
    {
        m_url.m_scheme = std::move(scheme);
        m_special = is_special_scheme(m_url.m_scheme);
    }
    void copy_authority_from_base()
    {
        m_url.m_username = m_base->m_username;
        m_url.m_password = m_base->m_password;
        m_url.m_host_kind = m_base->m_host_kind;
        m_url.m_host = m_base->m_host;
        m_url.m_port = m_base->m_port;
    }
    void shorten_path()
    {
        auto& path = m_url.m_path;
        if (m_url.m_scheme == "file" && path.size() == 1 && is_normalized_windows_drive_letter(path[0])) {
            return;
        }
        if (!path.empty()) {
            path.pop_back();
        }
    }
    Result<void> set_host(std::string_view input)
    {
        auto host = url_detail::parse_host(input, m_special ? HostSyntax::special : HostSyntax::opaque);
        if (!host) {
            return failure(host.error().message());
        }
        m_url.m_host_kind = host->kind;
        m_url.m_host = std::move(host->text);
        return {};
    }
    void set_empty_host()
    {
        m_url.m_host_kind = Url::HostKind::empty;
        m_url.m_host.clear();
    }
    void start_query(State& state)
    {
        m_url.m_query.emplace();
        state = State::query;
    }
    void start_fragment(State& state)
    {
        m_url.m_fragment.emplace();
        state = State::fragment;
    }
    // The path state at the end of a segment: resolves dot segments and stores it.
    void end_path_segment(int c)
    {
        const bool slash = c == '/' || (m_special && c == '\\');
        auto& path = m_url.m_path;
        if (is_double_dot_segment(m_buffer)) {
            shorten_path();
            if (!slash) {
                path.emplace_back();
            }
        } else if (is_single_dot_segment(m_buffer)) {
            if (!slash) {
                path.emplace_back();
            }
        } else {
            if (m_url.m_scheme == "file" && path.empty() && is_windows_drive_letter(m_buffer)) {
                m_buffer[1] = ':';
            }
            path.push_back(std::move(m_buffer));
        }
        m_buffer.clear();
    }

    std::string_view m_input;
    std::string m_stripped;
    const Url* m_base;
    Url m_url;
    bool m_special = false;
    std::string m_buffer;
};

Result<Url> UrlParser::run()
{
    State state = State::scheme_start;
    bool at_sign_seen = false;
    bool inside_brackets = false;
    bool password_token_seen = false;
    const auto size = static_cast<std::ptrdiff_t>(m_input.size());

    for (std::ptrdiff_t p = 0;; ++p) {
        const int c = at(p);
        switch (state) {
        case State::scheme_start:
            if (is_alpha(c)) {
                m_buffer.push_back(to_lower(c));
                state = State::scheme;
            } else {
                state = State::no_scheme;
                --p;
            }
            break;

        case State::scheme:
            if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
                m_buffer.push_back(to_lower(c));
            } else if (c == ':') {
                set_scheme(std::move(m_buffer));
                m_buffer.clear();
                if (m_url.m_scheme == "file") {
                    state = State::file;
                } else if (m_special && m_base != nullptr && m_base->m_scheme == m_url.m_scheme) {
                    state = State::special_relative_or_authority;
                } else if (m_special) {
                    state = State::special_authority_slashes;
                } else if (at(p + 1) == '/') {
                    state = State::path_or_authority;
                    ++p;
                } else {
                    m_url.m_opaque_path.emplace();
                    state = State::opaque_path;
                }
            } else {
                // Not a scheme after all: start over as a relative reference.
                m_buffer.clear();
                state = State::no_scheme;
                p = -1;
            }
            break;

        case State::no_scheme:
            if (m_base == nullptr || (m_base->has_opaque_path() && c != '#')) {
                return failure("relative URL without a base");
            }
            if (m_base->has_opaque_path()) {
                set_scheme(m_base->m_scheme);
                m_url.m_opaque_path = m_base->m_opaque_path;
                m_url.m_query = m_base->m_query;
                start_fragment(state);
            } else {
                state = m_base->m_scheme == "file" ? State::file : State::relative;
                --p;
            }
            break;

        case State::special_relative_or_authority:
            if (c == '/' && at(p + 1) == '/') {
                state = State::special_authority_ignore_slashes;
                ++p;
            } else {
                state = State::relative;
                --p;
            }
            break;

        case State::path_or_authority:
            if (c == '/') {
                state = State::authority;
            } else {
                state = State::path;
                --p;
            }
            break;

        case State::relative:
            set_scheme(m_base->m_scheme);
            if (c == '/' || (m_special && c == '\\')) {
                state = State::relative_slash;
            } else {
                copy_authority_from_base();
                m_url.m_path = m_base->m_path;
                m_url.m_query = m_base->m_query;
                if (c == '?') {
                    start_query(state);
                } else if (c == '#') {
                    start_fragment(state);
                } else if (c != end_of_input) {
                    m_url.m_query.reset();
                    shorten_path();
                    state = State::path;
                    --p;
                }
            }
            break;

        case State::relative_slash:
            if (m_special && (c == '/' || c == '\\')) {
                state = State::special_authority_ignore_slashes;
            } else if (c == '/') {
                state = State::authority;
            } else {
                copy_authority_from_base();
                state = State::path;
                --p;
            }
            break;

        case State::special_authority_slashes:
            state = State::special_authority_ignore_slashes;
            if (c == '/' && at(p + 1) == '/') {
                ++p;
            } else {
                --p;
            }
            break;

        case State::special_authority_ignore_slashes:
            if (c != '/' && c != '\\') {
                state = State::authority;
                --p;
            }
            break;

        case State::authority:
            if (c == '@') {
                // Only the last "@" ends the userinfo; earlier ones belong to it.
                if (at_sign_seen) {
                    (password_token_seen ? m_url.m_password : m_url.m_username) += "%40";
                }
                at_sign_seen = true;
                for (const char b : m_buffer) {
                    if (b == ':' && !password_token_seen) {
                        password_token_seen = true;
                        continue;
                    }
                    append_percent_encoded(password_token_seen ? m_url.m_password : m_url.m_username,
                                           static_cast<unsigned char>(b), EncodeSet::userinfo);
                }
                m_buffer.clear();
            } else if (c == end_of_input || c == '/' || c == '?' || c == '#' || (m_special && c == '\\')) {
                if (at_sign_seen && m_buffer.empty()) {
                    return failure("credentials without a host");
                }
                p -= static_cast<std::ptrdiff_t>(m_buffer.size()) + 1;
                m_buffer.clear();
                state = State::host;
            } else {
                m_buffer.push_back(static_cast<char>(c));
            }
            break;

        case State::host:
            if (c == ':' && !inside_brackets) {
                if (m_buffer.empty()) {
                    return failure("port without a host");
                }
                if (auto ok = set_host(m_buffer); !ok) {
                    return ok.error();
                }
                m_buffer.clear();
                state = State::port;
            } else if (c == end_of_input || c == '/' || c == '?' || c == '#' || (m_special && c == '\\')) {
                --p;
                if (m_special && m_buffer.empty()) {
                    return failure("missing host");
                }
                if (auto ok = set_host(m_buffer); !ok) {
                    return ok.error();
                }
                m_buffer.clear();
                state = State::path_start;
            } else {
                if (c == '[') {
                    inside_brackets = true;
                } else if (c == ']') {
                    inside_brackets = false;
                }
                m_buffer.push_back(static_cast<char>(c));
            }
            break;

        case State::port:
            if (is_digit(c)) {
                m_buffer.push_back(static_cast<char>(c));
            } else if (c == end_of_input || c == '/' || c == '?' || c == '#' || (m_special && c == '\\')) {
                if (!m_buffer.empty()) {
                    std::uint32_t port = 0;
                    for (const char digit : m_buffer) {
                        port = port * 10 + static_cast<std::uint32_t>(digit - '0');
                        if (port > 65535) {
                            return failure("port out of range");
                        }
                    }
                    const auto value = static_cast<std::uint16_t>(port);
                    if (Url::default_port(m_url.m_scheme) == value) {
                        m_url.m_port.reset();
                    } else {
                        m_url.m_port = value;
                    }
                    m_buffer.clear();
                }
                state = State::path_start;
                --p;
            } else {
                return failure("invalid port");
            }
            break;

        case State::file:
            set_scheme("file");
            set_empty_host();
            if (c == '/' || c == '\\') {
                state = State::file_slash;
            } else if (m_base != nullptr && m_base->m_scheme == "file") {
                m_url.m_host_kind = m_base->m_host_kind;
                m_url.m_host = m_base->m_host;
                m_url.m_path = m_base->m_path;
                m_url.m_query = m_base->m_query;
                if (c == '?') {
                    start_query(state);
                } else if (c == '#') {
                    start_fragment(state);
                } else if (c != end_of_input) {
                    m_url.m_query.reset();
                    if (!starts_with_windows_drive_letter(rest(p))) {
                        shorten_path();
                    } else {
                        m_url.m_path.clear();
                    }
                    state = State::path;
                    --p;
                }
            } else {
                state = State::path;
                --p;
            }
            break;

        case State::file_slash:
            if (c == '/' || c == '\\') {
                state = State::file_host;
            } else {
                if (m_base != nullptr && m_base->m_scheme == "file") {
                    m_url.m_host_kind = m_base->m_host_kind;
                    m_url.m_host = m_base->m_host;
                    if (!starts_with_windows_drive_letter(rest(p)) && !m_base->m_path.empty() &&
                        is_normalized_windows_drive_letter(m_base->m_path[0])) {
                        m_url.m_path.push_back(m_base->m_path[0]);
                    }
                }
                state = State::path;
                --p;
            }
            break;

        case State::file_host:
            if (c == end_of_input || c == '/' || c == '\\' || c == '?' || c == '#') {
                --p;
                if (is_windows_drive_letter(m_buffer)) {
                    // "file://C:/x": the drive letter is the first path segment, so the
                    // buffer is handed to the path state as it is.
                    state = State::path;
                } else if (m_buffer.empty()) {
                    set_empty_host();
                    state = State::path_start;
                } else {
                    if (auto ok = set_host(m_buffer); !ok) {
                        return ok.error();
                    }
                    if (m_url.m_host == "localhost") {
                        set_empty_host();
                    }
                    m_buffer.clear();
                    state = State::path_start;
                }
            } else {
                m_buffer.push_back(static_cast<char>(c));
            }
            break;

        case State::path_start:
            if (m_special) {
                state = State::path;
                if (c != '/' && c != '\\') {
                    --p;
                }
            } else if (c == '?') {
                start_query(state);
            } else if (c == '#') {
                start_fragment(state);
            } else if (c != end_of_input) {
                state = State::path;
                if (c != '/') {
                    --p;
                }
            }
            break;

        case State::path:
            if (c == end_of_input || c == '/' || (m_special && c == '\\') || c == '?' || c == '#') {
                end_path_segment(c);
                if (c == '?') {
                    start_query(state);
                } else if (c == '#') {
                    start_fragment(state);
                }
            } else {
                append_percent_encoded(m_buffer, static_cast<unsigned char>(c), EncodeSet::path);
            }
            break;

        case State::opaque_path:
            if (c == '?') {
                start_query(state);
            } else if (c == '#') {
                start_fragment(state);
            } else if (c != end_of_input) {
                append_percent_encoded(*m_url.m_opaque_path, static_cast<unsigned char>(c), EncodeSet::c0_control);
            }
            break;

        case State::query:
            if (c == '#') {
                start_fragment(state);
            } else if (c != end_of_input) {
                append_percent_encoded(*m_url.m_query, static_cast<unsigned char>(c),
                                       m_special ? EncodeSet::special_query : EncodeSet::query);
            }
            break;

        case State::fragment:
            if (c != end_of_input) {
                append_percent_encoded(*m_url.m_fragment, static_cast<unsigned char>(c), EncodeSet::fragment);
            }
            break;
        }
        if (p >= size) {
            break;
        }
    }
    m_url.serialize();
    return std::move(m_url);
}

Result<Url> Url::parse(std::string_view input, const Url* base)
{
    return UrlParser(input, base).run();
}

void Url::serialize()
{
    m_href.clear();
    m_href += m_scheme;
    m_href += ':';
    if (has_host()) {
        m_href += "//";
        if (!m_username.empty() || !m_password.empty()) {
            m_href += m_username;
            if (!m_password.empty()) {
                m_href += ':';
                m_href += m_password;
            }
            m_href += '@';
        }
        m_href += m_host;
        if (m_port) {
            m_href += ':';
            m_href += std::to_string(*m_port);
        }
    } else if (!m_opaque_path && m_path.size() > 1 && m_path[0].empty()) {
        // Keeps "//" at the start of the path from reading as an authority.
        m_href += "/.";
    }
    m_href += pathname();
    if (m_query) {
        m_href += '?';
        m_href += *m_query;
    }
    if (m_fragment) {
        m_href += '#';
        m_href += *m_fragment;
    }
}

std::optional<std::uint16_t> Url::port_or_known_default() const
{
    return m_port ? m_port : default_port(m_scheme);
}

std::string Url::pathname() const
{
    if (m_opaque_path) {
        return *m_opaque_path;
    }
    std::string out;
    for (const auto& segment : m_path) {
        out += '/';
        out += segment;
    }
    return out;
}

bool Url::is_special() const { return is_special_scheme(m_scheme); }

std::string Url::host_with_port() const
{
    if (!m_port) {
        return m_host;
    }
    return m_host + ":" + std::to_string(*m_port);
}

std::string Url::search() const
{
    if (!m_query || m_query->empty()) {
        return {};
    }
    return "?" + *m_query;
}

std::string Url::hash() const
{
    if (!m_fragment || m_fragment->empty()) {
        return {};
    }
    return "#" + *m_fragment;
}

std::string Url::origin() const
{
    if (m_scheme == "blob") {
        // A blob URL carries the origin of the http(s) URL it was made from.
        if (m_opaque_path) {
            auto inner = parse(*m_opaque_path);
            if (inner && (inner->m_scheme == "http" || inner->m_scheme == "https")) {
                return inner->origin();
            }
        }
        return "null";
    }
    if (!is_special() || m_scheme == "file") {
        return "null";
    }
    return m_scheme + "://" + host_with_port();
}

std::optional<std::uint16_t> Url::default_port(std::string_view scheme)
{
    if (scheme == "http" || scheme == "ws") {
        return 80;
    }
    if (scheme == "https" || scheme == "wss") {
        return 443;
    }
    if (scheme == "ftp") {
        return 21;
    }
    return std::nullopt;
}

std::string percent_decode(std::string_view input)
{
    std::string out;
    out.reserve(input.size());
    for (std::size_t i = 0; i < input.size(); ++i) {
        if (input[i] == '%' && i + 2 < input.size() && hex_value(input[i + 1]) >= 0 && hex_value(input[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex_value(input[i + 1]) * 16 + hex_value(input[i + 2])));
            i += 2;
        } else {
            out.push_back(input[i]);
        }
    }
    return out;
}

}  // namespace kole
