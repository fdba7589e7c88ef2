#include "base/url_pattern_tokenizer.h"

namespace kole::url_pattern {

namespace {

    bool is_name_start(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '$' || c == '_';
    }

    bool is_name_part(char c) { return is_name_start(c) || (c >= '0' && c <= '9'); }

    bool is_ascii(char c) { return static_cast<unsigned char>(c) < 0x80; }

    class Tokenizer {
    public:
        Tokenizer(std::string_view input, TokenizePolicy policy)
            : m_input(input)
            , m_policy(policy)
        {
        }

        Result<std::vector<Token>> run()
        {
            while (m_index < m_input.size()) {
                char c = m_input[m_index];
                m_next = m_index + 1;
                Result<void> step = Result<void>();
                switch (c) {
                case '*':
                    add(TokenType::asterisk, m_next, m_index);
                    continue;
                case '+':
                case '?':
                    add(TokenType::other_modifier, m_next, m_index);
                    continue;
                case '\\':
                    if (m_index == m_input.size() - 1) {
                        step = error(m_next, m_index);
                    } else {
                        std::size_t escaped = m_next;
                        ++m_next;
                        add(TokenType::escaped_character, m_next, escaped);
                    }
                    break;
                case '{':
                    add(TokenType::open, m_next, m_index);
                    continue;
                case '}':
                    add(TokenType::close, m_next, m_index);
                    continue;
                case ':':
                    step = name();
                    break;
                case '(':
                    step = regexp();
                    break;
                default:
                    add(TokenType::character, m_next, m_index);
                    continue;
                }
                if (!step)
                    return step.error();
            }
            add(TokenType::end, m_index, m_index);
            return std::move(m_tokens);
        }

    private:
        // Adds a token whose value runs from `value_start` up to `next_position`, and
        // moves on to `next_position`.
        void add(TokenType type, std::size_t next_position, std::size_t value_start)
        {
            add(type, next_position, value_start, next_position - value_start);
        }

        void add(TokenType type, std::size_t next_position, std::size_t value_start, std::size_t length)
        {
            m_tokens.push_back(Token { type, m_index, m_input.substr(value_start, length) });
            m_index = next_position;
        }

        Result<void> error(std::size_t next_position, std::size_t value_start)
        {
            if (m_policy == TokenizePolicy::strict)
                return Error("invalid pattern syntax at offset " + std::to_string(m_index));
            add(TokenType::invalid_character, next_position, value_start);
            return {};
        }

        Result<void> name()
        {
            std::size_t start = m_next;
            std::size_t position = start;
            while (position < m_input.size()) {
                char c = m_input[position];
                if (position == start ? !is_name_start(c) : !is_name_part(c))
                    break;
                ++position;
            }
            if (position <= start)
                return error(start, m_index);
            add(TokenType::name, position, start);
            return {};
        }

        Result<void> regexp()
        {
            std::size_t depth = 1;
            std::size_t start = m_next;
            std::size_t position = start;
            const std::size_t size = m_input.size();
            while (position < size) {
                char c = m_input[position];
                if (!is_ascii(c) || (position == start && c == '?'))
                    return error(start, m_index);
                if (c == '\\') {
                    if (position == size - 1 || !is_ascii(m_input[position + 1]))
                        return error(start, m_index);
                    position += 2;
                    continue;
                }
                if (c == ')') {
                    if (--depth == 0) {
                        ++position;
                        break;
                    }
                } else if (c == '(') {
                    ++depth;
                    // Only non-capturing and look-around groups may nest: a capture
                    // would shift the numbering of the pattern's own groups.
                    if (position == size - 1 || m_input[position + 1] != '?')
                        return error(start, m_index);
                }
                ++position;
            }
            if (depth != 0)
                return error(start, m_index);
            std::size_t length = position - start - 1;
            if (length == 0)
                return error(start, m_index);
            add(TokenType::regexp, position, start, length);
            return {};
        }

        std::string_view m_input;
        TokenizePolicy m_policy;
        std::vector<Token> m_tokens;
        std::size_t m_index = 0;
        std::size_t m_next = 0;
    };

}  // namespace

Result<std::vector<Token>> tokenize(std::string_view input, TokenizePolicy policy)
{
    return Tokenizer(input, policy).run();
}

}  // namespace kole::url_pattern
