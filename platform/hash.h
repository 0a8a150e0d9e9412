#pragma once
// SHA-256 through the operating system's own implementation: CNG (bcrypt.dll,
// Windows Vista and later, loaded from the system folder only) on Windows,
// libcrypto on POSIX. Nothing here is computed by our own code.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace orvanta::platform {

inline constexpr std::size_t SHA256_SIZE = 32;
using Sha256Digest = std::array<std::uint8_t, SHA256_SIZE>;

// One digest, fed in pieces. A hash that the system could not set up or that
// failed on the way reports it from finish(), never a digest of its own making.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void update(const void *data, std::size_t size);
    // False when the system failed at any step; digest is then unspecified.
    // Ends the hash: no update may follow.
    bool finish(Sha256Digest &digest);

private:
    void *context_ = nullptr;
#ifdef _WIN32
    void *algorithm_ = nullptr; // the CNG algorithm provider
#endif
    bool failed_ = false;
};

// Why this system offers no SHA-256 at all, for the message after a failed
// finish(): "bcrypt.dll cannot be loaded from the system folder (...)". Empty
// when the system's hash is there (a failure was then one on the way).
std::string sha256Unavailable();

} // namespace orvanta::platform
