#include "platform/hash.h"

#include <windows.h>

#include <bcrypt.h>

#include <type_traits>

#include "platform/platform.h"
#include "platform/win32/system_library.h"

namespace orvanta::platform {

namespace {

bool succeeded(NTSTATUS status) {
    return status >= 0;
}

// bcrypt.dll is no KnownDLL: imported by name, it would be looked for in the
// program's folder first. It is loaded from the system folder instead, once
// per process, and its functions looked up by name.
struct Cng {
    bool tried;
    DWORD error; // why it could not be loaded; 0 when every function is there
    decltype(&BCryptOpenAlgorithmProvider) openAlgorithmProvider;
    decltype(&BCryptCloseAlgorithmProvider) closeAlgorithmProvider;
    decltype(&BCryptCreateHash) createHash;
    decltype(&BCryptHashData) hashData;
    decltype(&BCryptFinishHash) finishHash;
    decltype(&BCryptDestroyHash) destroyHash;
};

const Cng &cng() {
    // Zero-initialised, so it needs no guard; filled on first use.
    static Cng functions{};
    if (functions.tried)
        return functions;
    functions.tried = true;
    const HMODULE module = loadSystemLibrary(L"bcrypt.dll");
    if (module == nullptr) {
        functions.error = GetLastError() != 0 ? GetLastError() : ERROR_MOD_NOT_FOUND;
        return functions;
    }
    using OpenAlgorithmProvider = std::remove_pointer_t<decltype(functions.openAlgorithmProvider)>;
    using CloseAlgorithmProvider =
        std::remove_pointer_t<decltype(functions.closeAlgorithmProvider)>;
    using CreateHash = std::remove_pointer_t<decltype(functions.createHash)>;
    using HashData = std::remove_pointer_t<decltype(functions.hashData)>;
    using FinishHash = std::remove_pointer_t<decltype(functions.finishHash)>;
    using DestroyHash = std::remove_pointer_t<decltype(functions.destroyHash)>;
    functions.openAlgorithmProvider =
        systemProcedure<OpenAlgorithmProvider>(module, "BCryptOpenAlgorithmProvider");
    functions.closeAlgorithmProvider =
        systemProcedure<CloseAlgorithmProvider>(module, "BCryptCloseAlgorithmProvider");
    functions.createHash = systemProcedure<CreateHash>(module, "BCryptCreateHash");
    functions.hashData = systemProcedure<HashData>(module, "BCryptHashData");
    functions.finishHash = systemProcedure<FinishHash>(module, "BCryptFinishHash");
    functions.destroyHash = systemProcedure<DestroyHash>(module, "BCryptDestroyHash");
    if (!functions.openAlgorithmProvider || !functions.closeAlgorithmProvider ||
        !functions.createHash || !functions.hashData || !functions.finishHash ||
        !functions.destroyHash)
        functions.error = ERROR_PROC_NOT_FOUND;
    return functions;
}

} // namespace

Sha256::Sha256() {
    const Cng &system = cng();
    if (system.error != 0) {
        failed_ = true;
        return;
    }
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    if (!succeeded(system.openAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
        failed_ = true;
        return;
    }
    algorithm_ = algorithm;
    // No object buffer: CNG keeps the hash state itself (Windows 7 and later,
    // Wine). Where it cannot, the hash fails and says so.
    if (!succeeded(system.createHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0)))
        failed_ = true;
    context_ = hash;
}

Sha256::~Sha256() {
    if (context_ != nullptr)
        cng().destroyHash(static_cast<BCRYPT_HASH_HANDLE>(context_));
    if (algorithm_ != nullptr)
        cng().closeAlgorithmProvider(static_cast<BCRYPT_ALG_HANDLE>(algorithm_), 0);
}

void Sha256::update(const void *data, std::size_t size) {
    auto *bytes = static_cast<PUCHAR>(const_cast<void *>(data));
    while (!failed_ && size > 0) {
        const ULONG piece = size > 0x40000000u ? 0x40000000u : static_cast<ULONG>(size);
        failed_ =
            !succeeded(cng().hashData(static_cast<BCRYPT_HASH_HANDLE>(context_), bytes, piece, 0));
        bytes += piece;
        size -= piece;
    }
}

bool Sha256::finish(Sha256Digest &digest) {
    if (failed_)
        return false;
    failed_ = !succeeded(cng().finishHash(static_cast<BCRYPT_HASH_HANDLE>(context_), digest.data(),
                                          static_cast<ULONG>(digest.size()), 0));
    return !failed_;
}

std::string sha256Unavailable() {
    const DWORD error = cng().error;
    if (error == 0)
        return {};
    return "bcrypt.dll cannot be loaded from the system folder (" + systemErrorText(error) + ")";
}

} // namespace orvanta::platform
