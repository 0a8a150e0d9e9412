#pragma once
// The one exception type of the packer. Its message names the manifest key,
// block field or file concerned, so the command line can show it as it is.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace orvanta {

class EPackError : public std::runtime_error {
public:
    explicit EPackError(const std::string &message) : std::runtime_error(message) {}
};

// A Windows error code from the platform layer, in words where it is a
// common one: "no such file (error 2)".
inline std::string systemErrorText(std::uint32_t code) {
    const char *words = nullptr;
    switch (code) {
    case 2:
        words = "no such file";
        break;
    case 3:
        words = "no such folder";
        break;
    case 5:
        words = "access denied";
        break;
    case 32:
        words = "in use by another program";
        break;
    case 38:
        words = "ends too early";
        break;
    case 80:
    case 183:
        words = "already exists";
        break;
    case 112:
        words = "disk full";
        break;
    case 123:
        words = "not a valid name";
        break;
    case 206:
        words = "name too long";
        break;
    case 223:
        words = "too large";
        break;
    default:
        break;
    }
    const std::string number = "error " + std::to_string(code);
    return words ? std::string(words) + " (" + number + ")" : number;
}

} // namespace orvanta
