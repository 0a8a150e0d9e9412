/*
 * Converts text between UTF-8, Windows-1252 and UTF-16, one code point at a time. Both conversions
 * from UTF-8 run through decodeUtf8, which checks each sequence and hands its code point to a
 * lambda that stores or refuses it. The way back to UTF-8 goes through appendUtf8, or
 * appendUtf8Beyond where a code point may exceed U+FFFF. HIGH_CONTROLS serves both directions of
 * 1252: it is searched by code point when encoding and indexed by byte when decoding.
 */
#include "format/codepage.h"

#include <cstdint>
#include <cstdio>

namespace orvanta {

namespace {

// Code points of 0x80 to 0x9F; the undefined bytes keep their own value.
constexpr char32_t HIGH_CONTROLS[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Code points 0x80 to 0x9F are not taken as they are but looked up: U+0081 is in the table at
// index 1 and becomes byte 0x81, while U+0080 is refused, since byte 0x80 belongs to U+20AC.
bool windows1252Byte(char32_t codePoint, unsigned char &byte) {
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) {
        byte = static_cast<unsigned char>(codePoint);
        return true;
    }
    // The index gives the byte: U+2122 stands at index 25, so it becomes 0x80 + 25 = 0x99.
    for (unsigned i = 0; i < 32; ++i) {
        if (HIGH_CONTROLS[i] == codePoint) {
            byte = static_cast<unsigned char>(0x80 + i);
            return true;
        }
    }
    return false;
}

void appendUtf8(std::string &out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        // Nothing in 1252 lies beyond the Basic Multilingual Plane.
        out += static_cast<char>(0xE0 | (c >> 12));
        // U+20AC comes out as E2 82 AC: the top 4 bits (2), the middle 6 (0x02) and the low 6
        // (0x2C), each under its marker bits.
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// appendUtf8, and four bytes for a character beyond the Basic Multilingual Plane.
void appendUtf8Beyond(std::string &out, char32_t c) {
    if (c < 0x10000)
        return appendUtf8(out, c);
    // U+1F600 comes out as F0 9F 98 80.
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
}

std::string hexByte(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value & 0xFFu);
    return text;
}

std::string codePointName(char32_t c) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
    return text;
}

} // namespace

namespace {

// Calls take(codePoint, sequence) for each character of utf8 in turn; false
// with the problem at the first byte that is not UTF-8, or when take refuses
// (it then sets the problem).
template <class Take> bool decodeUtf8(std::string_view utf8, std::string &problem, Take take) {
    std::size_t i = 0;
    while (i < utf8.size()) {
        const std::size_t start = i;
        const unsigned lead = static_cast<unsigned char>(utf8[i++]);
        char32_t c = 0;
        int following = 0;
        // The least code point that needs a sequence of this length. Anything below it is an
        // overlong form: C0 80 decodes to 0, which is less than 0x80, and is refused.
        char32_t smallest = 0;
        if (lead < 0x80) {
            c = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            c = lead & 0x1F;
            following = 1;
            smallest = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            c = lead & 0x0F;
            following = 2;
            smallest = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            c = lead & 0x07;
            following = 3;
            smallest = 0x10000;
        } else {
            // Reached by a continuation byte without a lead (0x80 to 0xBF) and by 0xF8 to 0xFF.
            problem = "not valid UTF-8 (byte " + hexByte(lead) + " at position " +
                      std::to_string(start) + ")";
            return false;
        }
        for (int k = 0; k < following; ++k) {
            if (i >= utf8.size() || (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
                problem = "not valid UTF-8 (incomplete sequence at position " +
                          std::to_string(start) + ")";
                return false;
            }
            // Each continuation byte adds six low bits: E2 82 AC grows from 0x2 over 0x82 to
            // 0x20AC.
            c = (c << 6) | (static_cast<unsigned char>(utf8[i++]) & 0x3F);
        }
        if (c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            problem = "not valid UTF-8 (bad sequence at position " + std::to_string(start) + ")";
            return false;
        }
        if (!take(c, utf8.substr(start, i - start)))
            return false;
    }
    return true;
}

} // namespace

bool utf8ToWindows1252(std::string_view utf8, std::string &out, std::string &problem) {
    out.clear();
    // Enough for the whole result, as each character takes at least one byte in UTF-8 and exactly
    // one in 1252.
    out.reserve(utf8.size());
    return decodeUtf8(utf8, problem, [&](char32_t c, std::string_view sequence) {
        unsigned char byte = 0;
        if (!windows1252Byte(c, byte)) {
            problem = "the character " + codePointName(c) + " \"" + std::string(sequence) +
                      "\" cannot be stored in Windows-1252";
            return false;
        }
        out += static_cast<char>(byte);
        return true;
    });
}

bool utf8ToUtf16(std::string_view utf8, std::u16string &out, std::string &problem) {
    out.clear();
    return decodeUtf8(utf8, problem, [&](char32_t c, std::string_view) {
        if (c >= 0x10000) {
            // U+1F600 leaves 0xF600, whose upper ten bits (0x3D) give D83D and lower ten (0x200)
            // give DE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        return true;
    });
}

std::string utf16ToUtf8(std::u16string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // Advancing i here consumes the low half, so that the loop does not meet it again as a
            // lone one.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD; // a lone half of a pair
        }
        appendUtf8Beyond(out, c);
    }
    return out;
}

std::string windows1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        // Where char is signed, a byte from 0x80 on would be negative and widen to a huge value,
        // missing the table range below.
        const unsigned byte = static_cast<unsigned char>(ch);
        if (byte >= 0x80 && byte < 0xA0)
            appendUtf8(out, HIGH_CONTROLS[byte - 0x80]);
        else
            appendUtf8(out, byte);
    }
    return out;
}

} // namespace orvanta
