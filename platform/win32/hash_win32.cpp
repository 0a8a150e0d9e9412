#include "platform/hash.h"

#include <windows.h>

#include <bcrypt.h>

namespace orvanta::platform {

namespace {

// bcrypt.dll is looked up when a hash is made rather than imported, so that
// setup.exe still starts on a system without CNG; a hash then fails.
struct Cng {
    decltype(&BCryptOpenAlgorithmProvider) openAlgorithm = nullptr;
    decltype(&BCryptCloseAlgorithmProvider) closeAlgorithm = nullptr;
    decltype(&BCryptCreateHash) createHash = nullptr;
    decltype(&BCryptHashData) hashData = nullptr;
    decltype(&BCryptFinishHash) finishHash = nullptr;
    decltype(&BCryptDestroyHash) destroyHash = nullptr;

    Cng() {
        HMODULE module = LoadLibraryA("bcrypt.dll");
        if (module == nullptr)
            return;
        find(module, "BCryptOpenAlgorithmProvider", openAlgorithm);
        find(module, "BCryptCloseAlgorithmProvider", closeAlgorithm);
        find(module, "BCryptCreateHash", createHash);
        find(module, "BCryptHashData", hashData);
        find(module, "BCryptFinishHash", finishHash);
        find(module, "BCryptDestroyHash", destroyHash);
    }

    bool complete() const {
        return openAlgorithm && closeAlgorithm && createHash && hashData && finishHash &&
               destroyHash;
    }

    template <typename Function> static void find(HMODULE module, const char *name, Function &to) {
        // Through void (*)(), the one cast between function types that is
        // meant to hold any of them.
        to = reinterpret_cast<Function>(
            reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
    }
};

bool succeeded(NTSTATUS status) {
    return status >= 0;
}

const Cng &cngOf(void *api) {
    return *static_cast<const Cng *>(api);
}

} // namespace

Sha256::Sha256() : api_(new Cng) {
    const Cng &api = cngOf(api_);
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    if (!api.complete() ||
        !succeeded(api.openAlgorithm(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
        failed_ = true;
        return;
    }
    algorithm_ = algorithm;
    // No object buffer: CNG keeps the hash state itself (Windows 7 and later, Wine).
    if (!succeeded(api.createHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0)))
        failed_ = true;
    context_ = hash;
}

Sha256::~Sha256() {
    const Cng &api = cngOf(api_);
    if (context_ != nullptr)
        api.destroyHash(static_cast<BCRYPT_HASH_HANDLE>(context_));
    if (algorithm_ != nullptr)
        api.closeAlgorithm(static_cast<BCRYPT_ALG_HANDLE>(algorithm_), 0);
    delete static_cast<Cng *>(api_);
}

void Sha256::update(const void *data, std::size_t size) {
    auto *bytes = static_cast<PUCHAR>(const_cast<void *>(data));
    while (!failed_ && size > 0) {
        const ULONG piece = size > 0x40000000u ? 0x40000000u : static_cast<ULONG>(size);
        failed_ = !succeeded(
            cngOf(api_).hashData(static_cast<BCRYPT_HASH_HANDLE>(context_), bytes, piece, 0));
        bytes += piece;
        size -= piece;
    }
}

bool Sha256::finish(Sha256Digest &digest) {
    if (failed_)
        return false;
    failed_ = !succeeded(cngOf(api_).finishHash(static_cast<BCRYPT_HASH_HANDLE>(context_),
                                          digest.data(), static_cast<ULONG>(digest.size()), 0));
    return !failed_;
}

} // namespace orvanta::platform
