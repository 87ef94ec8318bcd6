/// @file
/// Message catalogue: user texts by message id.
///
/// The texts come from the catalogue built into the library; a file named by
/// setting "MessageCatalogue" (section "MediaManager"), in the same format,
/// adds texts or replaces built-in ones. Format: one `id<TAB>text` per line;
/// the id is hexadecimal (0x...) or decimal, or `E<code>` / `A<code>` for the
/// text / advice of an error code; lines starting with '#' and blank lines
/// are ignored. There is one language: the locale arguments are accepted and
/// not used.
#pragma once

#include <string>
#include <type_traits>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

namespace zq {
namespace catalogue {

/// Message id of the text of error code 0 (the text of code c is
/// kErrorTextBase + c, for c from 1 to kMaxErrorCode).
constexpr int kErrorTextBase = 0x50000000;
/// Message id of the advice of error code 0 (the advice for code c is
/// kErrorAdviceBase + c).
constexpr int kErrorAdviceBase = 0x51000000;
/// The highest error code with a text or advice in the catalogue.
constexpr int kMaxErrorCode = 0x00FFFFFF;

/// Message id of the text of an error code; 0 for a code out of range.
int errorTextId(int code);
/// Message id of the advice for an error code; 0 when the catalogue has none.
int errorAdviceId(int code);

/// The text of a message id; false when the catalogue has none.
bool lookup(int messageId, std::string& text);

/// The text of a message id, or the stable fallback
/// "Message id 0x<id in 8 hex digits> has no text".
std::string textOf(int messageId);

/// Reads the built-in catalogue and the override file again (the first
/// lookup reads them once).
void reload();

} // namespace catalogue
} // namespace zq

/// One argument of a catalogue text used as a format: a number or a text,
/// taken by its own type whatever the conversion says.
struct ZqLocArg {
    /// What the argument is.
    enum Kind {
        Signed,               ///< A signed integer (or an enumerator), in i.
        Unsigned,             ///< An unsigned integer, in u.
        Real,                 ///< A floating-point number, in d.
        Text                  ///< A text, in s (not copied: it must outlive the formatting).
    } kind;                   ///< What the argument is.
    long long i = 0;          ///< The value of a Signed argument.
    unsigned long long u = 0; ///< The value of an Unsigned argument.
    double d = 0;             ///< The value of a Real argument.
    const char* s = nullptr;  ///< The text of a Text argument (null prints "(null)").

    ///@{
    /// An argument of the value's own kind.
    template <typename T,
              typename std::enable_if<std::is_integral<T>::value && std::is_signed<T>::value, int>::type = 0>
    ZqLocArg(T v) : kind(Signed), i(v)
    { }
    template <typename T,
              typename std::enable_if<std::is_integral<T>::value && std::is_unsigned<T>::value, int>::type = 0>
    ZqLocArg(T v) : kind(Unsigned), u(v)
    { }
    template <typename T, typename std::enable_if<std::is_enum<T>::value, int>::type = 0>
    ZqLocArg(T v) : kind(Signed), i(static_cast<long long>(v))
    { }
    ZqLocArg(double v) : kind(Real), d(v) { }
    ZqLocArg(const char* v) : kind(Text), s(v) { }
    ZqLocArg(const std::string& v) : kind(Text), s(v.c_str()) { }
    ///@}
};

/// Writes the text of messageId into buf (at most size bytes with the
/// terminator; a UTF-8 sequence is never cut) and returns buf. With no
/// arguments the text is copied as it stands; with arguments it is used as a
/// printf format whose conversions take the arguments by their own type
/// (a conversion without an argument stays as written, `%n` is dropped). A
/// null buf or a size of 0 or less: buf is returned untouched.
char* zqLocText(int messageId, char* buf, int size, const ZqLocArg* args, int count);

/// The text of messageId into buf as zqLocText, with args (any numbers and
/// texts) as its arguments; locale is not used. Returns buf.
template <typename... Args>
inline char* EvGetLocText(int messageId, char* buf, int size, unsigned long /*locale*/, const Args&... args)
{
    if constexpr (sizeof...(Args) == 0) {
        return zqLocText(messageId, buf, size, nullptr, 0);
    } else {
        const ZqLocArg list[] = {ZqLocArg(args)...};
        return zqLocText(messageId, buf, size, list, static_cast<int>(sizeof...(Args)));
    }
}

ZQMMDB_API_END
