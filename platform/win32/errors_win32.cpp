// The Windows seam's error texts: FormatMessageA's words for a code.

#include "platform/platform.h"
#include "platform/win32/win32_seam.h"

#include <windows.h>

namespace orvanta::platform {

using namespace win32;

std::string systemErrorText(std::uint32_t code) {
    char buffer[512];
    // Inserts are ignored because no arguments are passed for placeholders such as %1. A failed
    // call gives length 0, which leads to the numbered fallback below.
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, buffer, sizeof buffer, nullptr);
    std::string text(buffer, length);
    // "Access is denied.\r\n" becomes "Access is denied", ready to stand inside a longer message.
    while (!text.empty() &&
           (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    if (text.empty())
        return "System error " + std::to_string(code);
    return text;
}

} // namespace orvanta::platform
