#include "platform/hash.h"

#include <windows.h>

#include <bcrypt.h>

namespace orvanta::platform {

namespace {

bool succeeded(NTSTATUS status) {
    return status >= 0;
}

} // namespace

Sha256::Sha256() {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    if (!succeeded(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
        failed_ = true;
        return;
    }
    algorithm_ = algorithm;
    // No object buffer: CNG keeps the hash state itself (Windows 7 and later,
    // Wine). Where it cannot, the hash fails and says so.
    if (!succeeded(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0)))
        failed_ = true;
    context_ = hash;
}

Sha256::~Sha256() {
    if (context_ != nullptr)
        BCryptDestroyHash(static_cast<BCRYPT_HASH_HANDLE>(context_));
    if (algorithm_ != nullptr)
        BCryptCloseAlgorithmProvider(static_cast<BCRYPT_ALG_HANDLE>(algorithm_), 0);
}

void Sha256::update(const void *data, std::size_t size) {
    auto *bytes = static_cast<PUCHAR>(const_cast<void *>(data));
    while (!failed_ && size > 0) {
        const ULONG piece = size > 0x40000000u ? 0x40000000u : static_cast<ULONG>(size);
        failed_ =
            !succeeded(BCryptHashData(static_cast<BCRYPT_HASH_HANDLE>(context_), bytes, piece, 0));
        bytes += piece;
        size -= piece;
    }
}

bool Sha256::finish(Sha256Digest &digest) {
    if (failed_)
        return false;
    failed_ = !succeeded(BCryptFinishHash(static_cast<BCRYPT_HASH_HANDLE>(context_), digest.data(),
                                          static_cast<ULONG>(digest.size()), 0));
    return !failed_;
}

} // namespace orvanta::platform
