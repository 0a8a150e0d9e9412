/*
 * Computes a SHA-256 digest through OpenSSL's EVP calls. An error in any step sets failed_, after
 * which update does nothing and finish returns false, so a caller can feed all its data and check
 * only the result of finish.
 */
#include "platform/hash.h"

#include <openssl/evp.h>

namespace orvanta::platform {

Sha256::Sha256() {
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    if (context == nullptr || EVP_DigestInit_ex(context, EVP_sha256(), nullptr) != 1)
        failed_ = true;
    // Stored even when null, which EVP_MD_CTX_free accepts.
    context_ = context;
}

Sha256::~Sha256() {
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX *>(context_));
}

void Sha256::update(const void *data, std::size_t size) {
    if (failed_ || size == 0)
        return;
    if (EVP_DigestUpdate(static_cast<EVP_MD_CTX *>(context_), data, size) != 1)
        failed_ = true;
}

bool Sha256::finish(Sha256Digest &digest) {
    if (failed_)
        return false;
    unsigned int length = 0;
    failed_ =
        EVP_DigestFinal_ex(static_cast<EVP_MD_CTX *>(context_), digest.data(), &length) != 1 ||
        length != SHA256_SIZE;
    return !failed_;
}

std::string sha256Unavailable() {
    return {}; // libcrypto is linked in
}

} // namespace orvanta::platform
