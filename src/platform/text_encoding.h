#pragma once
// Conversions between the UTF-8 the program works in and the UTF-16 that Windows-made files use.
// Every conversion is lenient: a malformed sequence becomes U+FFFD instead of failing, because the
// text comes from files a user or another program may have damaged.

#include <cstddef>
#include <string>
#include <string_view>

namespace keysmith::platform {

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// Replaces every malformed UTF-8 sequence (and encoded surrogates or overlong forms) with U+FFFD.
std::string SanitizeUtf8(std::string_view utf8);

// Number of UTF-16 code units the (valid or malformed) UTF-8 text takes.
std::size_t Utf16Length(std::string_view utf8);

// The longest prefix of `utf8` that takes at most `maxUnits` UTF-16 code units. A character that
// would need a surrogate pair straddling the limit is left out whole rather than split.
std::string_view TruncateToUtf16Units(std::string_view utf8, std::size_t maxUnits);

// True when the text holds a control character: C0 (U+0000 to U+001F, which includes ESC, tab and
// the line breaks), DEL or C1 (U+0080 to U+009F). Such characters in a name would move a
// terminal's cursor or start an escape sequence when the name is shown.
bool HasControlCharacter(std::string_view utf8);
bool IsControlCharacter(char32_t c);

// True when the bytes are well-formed UTF-8 (no surrogates, no overlong forms).
bool IsValidUtf8(std::string_view bytes);

// What makes a name given by the user (a macro or colour slot name) unfit to be stored, checked
// in this order: bytes that are not UTF-8 (they would be stored as U+FFFD, not as typed), a
// control character, a bidirectional embedding, override or isolate (U+202A to U+202E, U+2066 to
// U+2069: they make the name, and whatever is shown after it, read in another order than it is
// stored), a name of nothing but spaces (it looks like no name at all). Lengths are the caller's.
enum class NameFault { none, notUtf8, controlCharacter, directionControl, onlySpaces };
NameFault FindNameFault(std::string_view utf8);

// Windows-1252, the ANSI code page of Western European Windows, in which files saved without a
// byte-order mark on such a system are written. The five bytes 1252 leaves undefined read as the
// C1 control of the same number, as Windows reads them; a character 1252 cannot hold is written
// as '?'.
std::string Windows1252ToUtf8(std::string_view bytes);
std::string Utf8ToWindows1252(std::string_view utf8);

}  // namespace keysmith::platform
