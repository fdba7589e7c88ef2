#include "base/url_pattern_parts.h"

#include "base/url_pattern_tokenizer.h"

#include <algorithm>
#include <optional>

namespace kole::url_pattern {

namespace {

    constexpr std::string_view full_wildcard_regexp = ".*";

    std::string segment_wildcard_regexp(PatternOptions options)
    {
        std::string result = "[^";
        if (options.delimiter != '\0')
            result += escape_regexp_string(std::string_view(&options.delimiter, 1));
        result += "]+?";
        return result;
    }

    std::string_view modifier_text(Modifier modifier)
    {
        switch (modifier) {
        case Modifier::zero_or_more:
            return "*";
        case Modifier::optional:
            return "?";
        case Modifier::one_or_more:
            return "+";
        case Modifier::none:
            break;
        }
        return "";
    }

    bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

    // Whether `c` may continue a group name (ASCII identifier characters only).
    bool is_name_part(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_ascii_digit(c) || c == '$' || c == '_';
    }

    class PatternParser {
    public:
        PatternParser(std::vector<Token> tokens, PatternOptions options, EncodingCallback encode)
            : m_tokens(std::move(tokens))
            , m_options(options)
            , m_encode(encode)
            , m_segment_wildcard(segment_wildcard_regexp(options))
        {
        }

        Result<std::vector<Part>> run()
        {
            while (m_index < m_tokens.size()) {
                const Token* char_token = try_consume(TokenType::character);
                const Token* name_token = try_consume(TokenType::name);
                const Token* regexp_or_wildcard = try_consume_regexp_or_wildcard(name_token);
                if (name_token || regexp_or_wildcard) {
                    std::string prefix = char_token ? std::string(char_token->value) : std::string();
                    if (!prefix.empty() && !is_prefix_character(prefix)) {
                        m_pending_fixed += prefix;
                        prefix.clear();
                    }
                    if (auto flushed = flush_pending(); !flushed)
                        return flushed.error();
                    const Token* modifier = try_consume_modifier();
                    if (auto added = add_part(prefix, name_token, regexp_or_wildcard, "", modifier); !added)
                        return added.error();
                    continue;
                }
                const Token* fixed = char_token ? char_token : try_consume(TokenType::escaped_character);
                if (fixed) {
                    m_pending_fixed += fixed->value;
                    continue;
                }
                if (try_consume(TokenType::open)) {
                    std::string prefix = consume_text();
                    name_token = try_consume(TokenType::name);
                    regexp_or_wildcard = try_consume_regexp_or_wildcard(name_token);
                    std::string suffix = consume_text();
                    if (!try_consume(TokenType::close))
                        return Error("invalid pattern: expected \"}\"");
                    const Token* modifier = try_consume_modifier();
                    if (auto added = add_part(prefix, name_token, regexp_or_wildcard, suffix, modifier); !added)
                        return added.error();
                    continue;
                }
                if (auto flushed = flush_pending(); !flushed)
                    return flushed.error();
                if (!try_consume(TokenType::end))
                    return Error("invalid pattern: unexpected \"" + std::string(m_tokens[m_index].value) + "\"");
            }
            return std::move(m_parts);
        }

    private:
        bool is_prefix_character(std::string_view text) const
        {
            return m_options.prefix != '\0' && text.size() == 1 && text[0] == m_options.prefix;
        }

        const Token* try_consume(TokenType type)
        {
            if (m_index >= m_tokens.size() || m_tokens[m_index].type != type)
                return nullptr;
            return &m_tokens[m_index++];
        }

        const Token* try_consume_modifier()
        {
            if (const Token* token = try_consume(TokenType::other_modifier))
                return token;
            return try_consume(TokenType::asterisk);
        }

        const Token* try_consume_regexp_or_wildcard(const Token* name_token)
        {
            const Token* token = try_consume(TokenType::regexp);
            if (!name_token && !token)
                token = try_consume(TokenType::asterisk);
            return token;
        }

        std::string consume_text()
        {
            std::string result;
            while (true) {
                const Token* token = try_consume(TokenType::character);
                if (!token)
                    token = try_consume(TokenType::escaped_character);
                if (!token)
                    break;
                result += token->value;
            }
            return result;
        }

        Result<void> flush_pending()
        {
            if (m_pending_fixed.empty())
                return {};
            auto encoded = m_encode(m_pending_fixed);
            if (!encoded)
                return encoded.error();
            m_pending_fixed.clear();
            m_parts.push_back(Part { PartType::fixed_text, std::move(encoded.value()), Modifier::none, {}, {}, {} });
            return {};
        }

        Result<void> add_part(const std::string& prefix, const Token* name_token, const Token* regexp_or_wildcard,
                              const std::string& suffix, const Token* modifier_token)
        {
            Modifier modifier = Modifier::none;
            if (modifier_token) {
                if (modifier_token->value == "?")
                    modifier = Modifier::optional;
                else if (modifier_token->value == "*")
                    modifier = Modifier::zero_or_more;
                else if (modifier_token->value == "+")
                    modifier = Modifier::one_or_more;
            }
            if (!name_token && !regexp_or_wildcard && modifier == Modifier::none) {
                // A plain "{text}" group joins the surrounding fixed text.
                m_pending_fixed += prefix;
                return {};
            }
            if (auto flushed = flush_pending(); !flushed)
                return flushed;
            if (!name_token && !regexp_or_wildcard) {
                // "{text}?": fixed text that carries a modifier stands alone.
                if (prefix.empty())
                    return {};
                auto encoded = m_encode(prefix);
                if (!encoded)
                    return encoded.error();
                m_parts.push_back(Part { PartType::fixed_text, std::move(encoded.value()), modifier, {}, {}, {} });
                return {};
            }

            std::string regexp_value;
            if (!regexp_or_wildcard)
                regexp_value = m_segment_wildcard;
            else if (regexp_or_wildcard->type == TokenType::asterisk)
                regexp_value = full_wildcard_regexp;
            else
                regexp_value = regexp_or_wildcard->value;

            PartType type = PartType::regexp;
            if (regexp_value == m_segment_wildcard) {
                type = PartType::segment_wildcard;
                regexp_value.clear();
            } else if (regexp_value == full_wildcard_regexp) {
                type = PartType::full_wildcard;
                regexp_value.clear();
            }

            std::string name;
            if (name_token)
                name = name_token->value;
            else
                name = std::to_string(m_next_numeric_name++);
            bool duplicate = std::any_of(m_parts.begin(), m_parts.end(), [&](const Part& part) { return part.name == name; });
            if (duplicate)
                return Error("invalid pattern: duplicate group name \"" + name + "\"");

            auto encoded_prefix = m_encode(prefix);
            if (!encoded_prefix)
                return encoded_prefix.error();
            auto encoded_suffix = m_encode(suffix);
            if (!encoded_suffix)
                return encoded_suffix.error();
            m_parts.push_back(Part { type, std::move(regexp_value), modifier, std::move(name),
                                     std::move(encoded_prefix.value()), std::move(encoded_suffix.value()) });
            return {};
        }

        std::vector<Token> m_tokens;
        PatternOptions m_options;
        EncodingCallback m_encode;
        std::string m_segment_wildcard;
        std::vector<Part> m_parts;
        std::string m_pending_fixed;
        std::size_t m_index = 0;
        unsigned m_next_numeric_name = 0;
    };

    std::string escape_pattern_string(std::string_view input)
    {
        std::string result;
        result.reserve(input.size());
        for (char c : input) {
            if (std::string_view("+*?:{}()\\").find(c) != std::string_view::npos)
                result += '\\';
            result += c;
        }
        return result;
    }

}  // namespace

std::string escape_regexp_string(std::string_view input)
{
    std::string result;
    result.reserve(input.size());
    for (char c : input) {
        if (std::string_view(".+*?^${}()[]|/\\").find(c) != std::string_view::npos)
            result += '\\';
        result += c;
    }
    return result;
}

Result<std::vector<Part>> parse_pattern_string(std::string_view input, PatternOptions options,
                                               EncodingCallback encode)
{
    auto tokens = tokenize(input, TokenizePolicy::strict);
    if (!tokens)
        return tokens.error();
    return PatternParser(std::move(tokens.value()), options, encode).run();
}

std::string generate_regular_expression(const std::vector<Part>& parts, PatternOptions options)
{
    std::string result = "^";
    for (const Part& part : parts) {
        if (part.type == PartType::fixed_text) {
            if (part.modifier == Modifier::none) {
                result += escape_regexp_string(part.value);
            } else {
                result += "(?:";
                result += escape_regexp_string(part.value);
                result += ")";
                result += modifier_text(part.modifier);
            }
            continue;
        }
        std::string regexp_value = part.value;
        if (part.type == PartType::segment_wildcard)
            regexp_value = segment_wildcard_regexp(options);
        else if (part.type == PartType::full_wildcard)
            regexp_value = full_wildcard_regexp;

        const bool repeating = part.modifier == Modifier::zero_or_more || part.modifier == Modifier::one_or_more;
        if (part.prefix.empty() && part.suffix.empty()) {
            if (!repeating) {
                result += "(" + regexp_value + ")";
                result += modifier_text(part.modifier);
            } else {
                result += "((?:" + regexp_value + ")";
                result += modifier_text(part.modifier);
                result += ")";
            }
            continue;
        }
        const std::string prefix = escape_regexp_string(part.prefix);
        const std::string suffix = escape_regexp_string(part.suffix);
        if (!repeating) {
            result += "(?:" + prefix + "(" + regexp_value + ")" + suffix + ")";
            result += modifier_text(part.modifier);
            continue;
        }
        // Repeats are joined by suffix + prefix; the first prefix and the last suffix
        // stay outside the captured group.
        result += "(?:" + prefix + "((?:" + regexp_value + ")(?:" + suffix + prefix + "(?:" + regexp_value + "))*)"
            + suffix + ")";
        if (part.modifier == Modifier::zero_or_more)
            result += "?";
    }
    result += "$";
    return result;
}

std::string generate_pattern_string(const std::vector<Part>& parts, PatternOptions options)
{
    std::string result;
    const std::string prefix_character = options.prefix ? std::string(1, options.prefix) : std::string();
    for (std::size_t index = 0; index < parts.size(); ++index) {
        const Part& part = parts[index];
        const Part* previous = index > 0 ? &parts[index - 1] : nullptr;
        const Part* next = index + 1 < parts.size() ? &parts[index + 1] : nullptr;

        if (part.type == PartType::fixed_text) {
            if (part.modifier == Modifier::none) {
                result += escape_pattern_string(part.value);
                continue;
            }
            result += "{" + escape_pattern_string(part.value) + "}";
            result += modifier_text(part.modifier);
            continue;
        }

        const bool custom_name = !part.name.empty() && !is_ascii_digit(part.name[0]);
        bool needs_grouping = !part.suffix.empty() || (!part.prefix.empty() && part.prefix != prefix_character);
        if (!needs_grouping && custom_name && part.type == PartType::segment_wildcard
            && part.modifier == Modifier::none && next && next->prefix.empty() && next->suffix.empty()) {
            if (next->type == PartType::fixed_text)
                needs_grouping = !next->value.empty() && is_name_part(next->value[0]);
            else
                needs_grouping = !next->name.empty() && is_ascii_digit(next->name[0]);
        }
        if (!needs_grouping && part.prefix.empty() && previous && previous->type == PartType::fixed_text
            && !previous->value.empty() && options.prefix != '\0' && previous->value.back() == options.prefix) {
            needs_grouping = true;
        }

        if (needs_grouping)
            result += "{";
        result += escape_pattern_string(part.prefix);
        if (custom_name)
            result += ":" + part.name;
        if (part.type == PartType::regexp) {
            result += "(" + part.value + ")";
        } else if (part.type == PartType::segment_wildcard && !custom_name) {
            result += "(" + segment_wildcard_regexp(options) + ")";
        } else if (part.type == PartType::full_wildcard) {
            if (!custom_name
                && (!previous || previous->type == PartType::fixed_text || previous->modifier != Modifier::none
                    || needs_grouping || !part.prefix.empty())) {
                result += "*";
            } else {
                result += "(" + std::string(full_wildcard_regexp) + ")";
            }
        }
        if (part.type == PartType::segment_wildcard && custom_name && !part.suffix.empty()
            && is_name_part(part.suffix[0])) {
            result += "\\";
        }
        result += escape_pattern_string(part.suffix);
        if (needs_grouping)
            result += "}";
        result += modifier_text(part.modifier);
    }
    return result;
}

}  // namespace kole::url_pattern
