// DLLs outside the import table come from the system folder only, and the
// process's DLL search, once narrowed, no longer looks into the program's
// folder. A DLL of a made-up name lies beside this test program
// (planted.dll, the end-to-end tests' marker DLL, copied at build time).

#include <windows.h>

#include <gtest/gtest.h>

#include <cwctype>
#include <string>

#include "platform/hash.h"
#include "platform/library_search.h"
#include "platform/win32/system_library.h"

namespace orvanta::platform {
namespace {

constexpr const wchar_t *PLANTED = L"orvanta_planted.dll";

std::wstring lower(std::wstring text) {
    for (wchar_t &c : text)
        c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

std::wstring folderOf(HMODULE module) {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    std::wstring text(path, length);
    return lower(text.substr(0, text.find_last_of(L'\\')));
}

std::wstring systemFolder() {
    wchar_t path[MAX_PATH];
    const UINT length = GetSystemDirectoryW(path, MAX_PATH);
    return lower(std::wstring(path, length));
}

// The planted DLL's marker file, left when something loaded it.
std::wstring markerPath() {
    return folderOf(nullptr) + L"\\" + PLANTED + L".loaded";
}

struct RouteCase {
    SystemLibraryRoute route;
    const char *name;
};

class SystemLibraryTest : public ::testing::TestWithParam<RouteCase> {};

TEST_P(SystemLibraryTest, LoadsFromTheSystemFolder) {
    const HMODULE module = loadSystemLibrary(L"bcrypt.dll", GetParam().route);
    ASSERT_NE(module, nullptr) << GetLastError();
    EXPECT_EQ(folderOf(module), systemFolder());
    EXPECT_NE(GetProcAddress(module, "BCryptOpenAlgorithmProvider"), nullptr);
}

TEST_P(SystemLibraryTest, NeverTakesOneBesideTheProgram) {
    DeleteFileW(markerPath().c_str());
    SetLastError(0);
    EXPECT_EQ(loadSystemLibrary(PLANTED, GetParam().route), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(GetFileAttributesW(markerPath().c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_P(SystemLibraryTest, RefusesAPath) {
    for (const wchar_t *name : {L"..\\bcrypt.dll", L"C:\\bcrypt.dll", L"sub/bcrypt.dll"}) {
        SetLastError(0);
        EXPECT_EQ(loadSystemLibrary(name, GetParam().route), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
}

INSTANTIATE_TEST_SUITE_P(Routes, SystemLibraryTest,
                         ::testing::Values(RouteCase{SystemLibraryRoute::Best, "Best"},
                                           RouteCase{SystemLibraryRoute::SearchFlag, "SearchFlag"},
                                           RouteCase{SystemLibraryRoute::FullPath, "FullPath"}),
                         [](const auto &param) { return std::string(param.param.name); });

TEST(SystemLibrary, FlagsAreTheresWhereSetDefaultDllDirectoriesIs) {
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    EXPECT_EQ(hasLibrarySearchFlags(),
              GetProcAddress(kernel, "SetDefaultDllDirectories") != nullptr);
}

TEST(SystemLibrary, Sha256ComesFromTheSystem) {
    Sha256 hash;
    hash.update("abc", 3);
    Sha256Digest digest{};
    ASSERT_TRUE(hash.finish(digest));
    EXPECT_EQ(digest[0], 0xba);
    EXPECT_EQ(digest[31], 0xad);
    EXPECT_EQ(sha256Unavailable(), "");
}

// Process-wide and one-way: this test is the only one that narrows the
// search, and the ones above do not depend on it.
TEST(LibrarySearch, NarrowedSearchSkipsTheProgramsFolder) {
    DeleteFileW(markerPath().c_str());
    // Before: a DLL loaded by name is found beside the program, as Windows
    // does by default. This is what the programs must not be exposed to.
    const HMODULE before = LoadLibraryW(PLANTED);
    ASSERT_NE(before, nullptr) << "the planted DLL is not beside the test program";
    FreeLibrary(before);
    EXPECT_NE(GetFileAttributesW(markerPath().c_str()), INVALID_FILE_ATTRIBUTES);
    DeleteFileW(markerPath().c_str());

    restrictLibrarySearch();
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(PLANTED), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(GetFileAttributesW(markerPath().c_str()), INVALID_FILE_ATTRIBUTES);
    // A system DLL loaded by name still is.
    const HMODULE system = LoadLibraryW(L"bcrypt.dll");
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(folderOf(system), systemFolder());
}

} // namespace
} // namespace orvanta::platform
