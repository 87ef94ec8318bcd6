// zq_inlist(text): the items of an in-list text such as ('ma1','ma2'), one
// row each (column value), in their order.
//
// Items are quoted texts ('O''Brien': a doubled quote is one quote; N'...'
// as well) or whole numbers; the parentheses may be left out. A null or
// empty text, or (), is the empty list. Anything else is refused with an
// error naming the byte where the text stops making sense: the text is taken
// apart here and never becomes SQL.
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "db/ZqTableFunction.h"

namespace zqdb {
namespace {

constexpr int kMalformed = 1; // the engine's generic error

class InListParser {
public:
    explicit InListParser(const std::string& text) : m_text(text) { }

    int parse(std::vector<TableRow>& rows, std::string& error)
    {
        space();
        if (atEnd())
            return 0;
        const bool parens = take('(');
        space();
        if (parens && take(')'))
            return finish(error);
        while (true) {
            space();
            Param item;
            if (!this->item(item))
                return fail(error, "expected a quoted text or a whole number");
            rows.push_back(TableRow {std::move(item)});
            space();
            if (take(','))
                continue;
            if (parens) {
                if (!take(')'))
                    return fail(error, "expected ',' or ')'");
                return finish(error);
            }
            if (!atEnd())
                return fail(error, "expected ','");
            return 0;
        }
    }

private:
    bool atEnd() const { return m_pos >= m_text.size(); }
    char peek(std::size_t ahead = 0) const { return m_pos + ahead < m_text.size() ? m_text[m_pos + ahead] : '\0'; }
    bool take(char c)
    {
        if (!atEnd() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    void space()
    {
        while (!atEnd() && std::isspace(static_cast<unsigned char>(m_text[m_pos])))
            ++m_pos;
    }
    int finish(std::string& error)
    {
        space();
        return atEnd() ? 0 : fail(error, "text after the closing ')'");
    }
    int fail(std::string& error, const char* what)
    {
        error = "malformed in-list text at byte " + std::to_string(m_pos + 1) + ": " + what;
        return kMalformed;
    }

    bool item(Param& out)
    {
        if ((peek() == 'N' || peek() == 'n') && peek(1) == '\'')
            ++m_pos;
        if (take('\'')) {
            std::string value;
            while (!atEnd()) {
                char c = m_text[m_pos++];
                if (c != '\'') {
                    value += c;
                    continue;
                }
                if (take('\'')) {
                    value += '\'';
                    continue;
                }
                out = Param::text(std::move(value));
                return true;
            }
            return false; // unterminated
        }
        std::size_t start = m_pos;
        if (peek() == '-' || peek() == '+')
            ++m_pos;
        if (!std::isdigit(static_cast<unsigned char>(peek()))) {
            m_pos = start;
            return false;
        }
        while (std::isdigit(static_cast<unsigned char>(peek())))
            ++m_pos;
        const std::string digits = m_text.substr(start, m_pos - start);
        errno = 0;
        const long long value = std::strtoll(digits.c_str(), nullptr, 10);
        if (errno == ERANGE) {
            m_pos = start;
            return false;
        }
        out = Param::integer(value);
        return true;
    }

    const std::string& m_text;
    std::size_t m_pos = 0;
};

int inList(BackendConn&, const std::vector<Param>& args, std::vector<TableRow>& rows, std::string& error)
{
    if (args.empty() || args[0].kind == Param::Null)
        return 0;
    if (args[0].kind != Param::Text) {
        error = "zq_inlist takes an in-list text";
        return kMalformed;
    }
    return InListParser(args[0].s).parse(rows, error);
}

const TableFunctionRegistrar kInList({"zq_inlist", {"value"}, {"list"}, &inList});

} // namespace
} // namespace zqdb
