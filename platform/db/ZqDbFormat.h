// printf-style statement texts turned into SQL with bound parameters.
// Internal to platform/db.
#pragma once

#include <cstdarg>
#include <string>
#include <vector>

#include "db/ZqDbConnection.h"

namespace zqdb {

// A condition or SET clause with printf conversions becomes SQL with "?"
// parameters and their values; nothing of an argument is printed into SQL:
//  - a quoted literal holding conversions ('%s', N'%s', 'x%dy') becomes one
//    "?" bound to the literal's text with the arguments in it;
//  - an unquoted number conversion becomes "?" bound to the number;
//  - an unquoted %s must be a plain name (placed as a quoted identifier), a
//    whole number, or a parenthesised list of whole numbers ("(1,2,3)"),
//    each number bound; anything else is refused;
//  - conversions inside a quoted name ("Col%d", [Col%d], `Col%d`) take their
//    arguments and must make a plain name, placed as a quoted identifier;
//    anything else is refused;
//  - a conversion inside a comment is refused; a line comment always ends
//    with a newline, so nothing placed after the text is commented out;
//  - the T-SQL of the text is made SQLite's (see translateTsql).
// 0, or ZQDB_ERR_BAD_FORMAT / ZQDB_ERR_BAD_ARGUMENT with a text.
int formatToSql(const char* fmt, va_list ap, std::string& sql, std::vector<Param>& params, std::string& error);

// The arguments of a printed text (a values clause or a cursor batch), one
// bound value per conversion in order; printed receives the text with every
// quote of a printed text doubled. 0 or ZQDB_ERR_BAD_FORMAT with a text.
int captureFormat(const char* fmt, va_list ap, std::vector<Param>& params, std::string& printed, std::string& error);

// T-SQL fragment to SQLite: N'...' literals lose the N, table hints such as
// WITH(NOLOCK) go, ISNULL( becomes IFNULL(. Literals, quoted names and
// comments are left alone (a line comment at the end gains its newline).
std::string translateTsql(const std::string& sql);

} // namespace zqdb
