#pragma once
// Windows-1252, the ANSI code page of every string in a setup data block, to
// and from the UTF-8 that manifests and terminals use.
//
// The five bytes 1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to
// the C1 controls of the same value, as Windows maps them, so that any block
// string survives a round trip through UTF-8.

#include <string>
#include <string_view>

namespace orvanta {

// False with a one-line problem (without the field name) for text that is not
// valid UTF-8 or holds a character 1252 cannot hold; out is then unspecified.
bool utf8ToWindows1252(std::string_view utf8, std::string &out, std::string &problem);

// Every byte has a mapping, so this cannot fail.
std::string windows1252ToUtf8(std::string_view text);

// UTF-8 to UTF-16 (pairs beyond U+FFFF); false with a one-line problem for
// text that is not valid UTF-8.
bool utf8ToUtf16(std::string_view utf8, std::u16string &out, std::string &problem);
// A lone half of a surrogate pair becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view text);

} // namespace orvanta
