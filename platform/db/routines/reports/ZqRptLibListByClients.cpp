// zq_rptLibListByClients(condition): each library once (by id) that has a
// controller (id above 0) whose client is a media agent host, narrowed by
// the caller's condition (cursor rptGetLibListByClients).
//
// The condition is the caller's text that the report's batch places after
// its join; here it is read, never run: a sequence of terms, each
//     AND <alias>.<column> <op> <whole number>
//     AND <alias>.<column> [NOT] IN (<whole number>, ...)
// with alias LC (the library controller) or H (the media agent host), a
// number column of that table, and op one of = <> != < > <= >=. Names and
// keywords ignore case. The terms become a condition whose numbers are
// bound; anything else fails the call with a text naming the byte where the
// condition stops making sense.
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "db/ZqTableFunction.h"
#include "db/routines/ZqRoutineSql.h"

namespace zqdb {
namespace {

constexpr int kMalformed = 1; // the engine's generic error

struct Column {
    const char* alias;
    const char* name;
};

// The number columns a condition may test.
const Column kColumns[] = {
    {"LC", "LibraryControllerId"},
    {"LC", "ClientId"},
    {"LC", "LibraryId"},
    {"LC", "LibraryControllerSoftState"},
    {"LC", "LibraryControllerType"},
    {"LC", "LibraryControllerEnabled"},
    {"LC", "LibraryControllerActive"},
    {"LC", "ConnectionType"},
    {"H", "ClientId"},
    {"H", "MmHostType"},
    {"H", "MmHostSoftState"},
    {"H", "MmHostEnabled"},
    {"H", "OfflineReason"},
    {"H", "Attribute"},
    {"H", "RolesBitMask"},
};

bool sameWord(const std::string& a, const char* b)
{
    std::size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && b[i] == '\0';
}

class ConditionReader {
public:
    explicit ConditionReader(const std::string& text) : m_text(text) { }

    // The condition as SQL (" AND LC.ClientId IN (?,?)"...) with its numbers.
    int read(std::string& sql, std::vector<Param>& params, std::string& error)
    {
        for (;;) {
            skipSpace();
            if (atEnd())
                return 0;
            if (!sameWord(word(), "AND"))
                return fail(error, "expected AND");
            skipSpace();
            const std::string alias = word();
            if (peek() != '.')
                return fail(error, "expected <alias>.<column>");
            ++m_pos;
            const std::string name = word();
            const Column* column = find(alias, name);
            if (column == nullptr)
                return fail(error, "not a column a condition may test");
            sql += std::string(" AND ") + column->alias + "." + column->name;
            skipSpace();
            std::string keyword = peekWord();
            bool negated = false;
            if (sameWord(keyword, "NOT")) {
                word();
                skipSpace();
                keyword = peekWord();
                negated = true;
            }
            if (sameWord(keyword, "IN")) {
                word();
                if (readNumberList(sql, params, negated, error) != 0)
                    return kMalformed;
                continue;
            }
            if (negated)
                return fail(error, "expected IN after NOT");
            const std::string op = readOperator();
            if (op.empty())
                return fail(error, "expected a comparison");
            long long value = 0;
            if (!readNumber(value))
                return fail(error, "expected a whole number");
            sql += " " + op + " ?";
            params.push_back(Param::integer(value));
        }
    }

private:
    static const Column* find(const std::string& alias, const std::string& name)
    {
        for (const Column& c : kColumns)
            if (sameWord(alias, c.alias) && sameWord(name, c.name))
                return &c;
        return nullptr;
    }

    int readNumberList(std::string& sql, std::vector<Param>& params, bool negated, std::string& error)
    {
        skipSpace();
        if (peek() != '(')
            return fail(error, "expected '('");
        ++m_pos;
        sql += negated ? " NOT IN (" : " IN (";
        for (bool first = true;; first = false) {
            long long value = 0;
            skipSpace();
            if (!readNumber(value))
                return fail(error, "expected a whole number");
            sql += first ? "?" : ",?";
            params.push_back(Param::integer(value));
            skipSpace();
            if (peek() == ')') {
                ++m_pos;
                sql += ")";
                return 0;
            }
            if (peek() != ',')
                return fail(error, "expected ',' or ')'");
            ++m_pos;
        }
    }

    std::string readOperator()
    {
        skipSpace();
        static const char* const kOps[] = {"<=", ">=", "<>", "!=", "=", "<", ">"};
        for (const char* op : kOps) {
            const std::string text(op);
            if (m_text.compare(m_pos, text.size(), text) == 0) {
                m_pos += text.size();
                return text == "!=" ? "<>" : text;
            }
        }
        return std::string();
    }

    bool readNumber(long long& value)
    {
        skipSpace();
        const std::size_t start = m_pos;
        if (peek() == '-')
            ++m_pos;
        const std::size_t digits = m_pos;
        while (std::isdigit(static_cast<unsigned char>(peek())))
            ++m_pos;
        if (m_pos == digits || m_pos - digits > 18) {
            m_pos = start;
            return false;
        }
        value = std::strtoll(m_text.c_str() + start, nullptr, 10);
        return true;
    }

    std::string peekWord()
    {
        const std::size_t at = m_pos;
        std::string w = word();
        m_pos = at;
        return w;
    }
    std::string word()
    {
        const std::size_t start = m_pos;
        while (std::isalnum(static_cast<unsigned char>(peek())) || peek() == '_')
            ++m_pos;
        return m_text.substr(start, m_pos - start);
    }
    void skipSpace()
    {
        while (std::isspace(static_cast<unsigned char>(peek())))
            ++m_pos;
    }
    bool atEnd() const { return m_pos >= m_text.size(); }
    char peek() const { return m_pos < m_text.size() ? m_text[m_pos] : '\0'; }
    int fail(std::string& error, const char* what)
    {
        error = "library list condition not understood at byte " + std::to_string(m_pos + 1) + ": " + what;
        return kMalformed;
    }

    const std::string& m_text;
    std::size_t m_pos = 0;
};

int libListByClients(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows, std::string& error)
{
    std::string condition;
    if (!args.empty() && args[0].kind == Param::Text)
        condition = args[0].s;
    else if (!args.empty() && args[0].kind != Param::Null) {
        error = "zq_rptLibListByClients takes a condition text";
        return kMalformed;
    }
    std::string sql = "SELECT DISTINCT LC.LibraryId FROM MMLibraryController LC JOIN MMHost H ON "
                      "H.ClientId = LC.ClientId WHERE LC.LibraryControllerId > 0";
    std::vector<Param> params;
    const int rc = ConditionReader(condition).read(sql, params, error);
    if (rc != 0)
        return rc;
    sql += " ORDER BY LC.LibraryId";
    return forEachRoutineRow(conn, sql, params, error,
                             [&](const std::vector<long long>& row) { rows.push_back({Param::integer(row[0])}); });
}

const TableFunctionRegistrar kLibListByClients({"zq_rptLibListByClients", {"LibId"}, {"condition"}, &libListByClients});

} // namespace
} // namespace zqdb
