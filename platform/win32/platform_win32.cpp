// The operating-system seam on Windows: the A functions, with their own
// error codes passed through.

#include "platform/platform.h"

#include <windows.h>

#include <vector>

namespace orvanta::platform {

namespace {

// Some calls fail without setting a code; a failure must never read as 0.
std::uint32_t lastError() {
    // Call this straight after the failed function, since any API call in between may overwrite
    // the thread's last error.
    const DWORD code = GetLastError();
    return code != 0 ? static_cast<std::uint32_t>(code) : ERR_INVALID_PARAMETER;
}

HANDLE toHandle(FileHandle handle) {
    return reinterpret_cast<HANDLE>(handle);
}

} // namespace

// Translates the three choices independently into CreateFileA's arguments. On failure handle
// becomes INVALID_FILE and the code is returned; on success the caller owns the handle and ends it
// with closeFile.
std::uint32_t openFile(const std::string &path, Access access, Share share, Disposition disposition,
                       FileHandle &handle) {
    DWORD desiredAccess = 0;
    switch (access) {
    case Access::Read:
        desiredAccess = GENERIC_READ;
        break;
    case Access::Write:
        desiredAccess = GENERIC_WRITE;
        break;
    case Access::ReadWrite:
        desiredAccess = GENERIC_READ | GENERIC_WRITE;
        break;
    }
    DWORD shareMode = 0;
    switch (share) {
    case Share::None:
        break;
    case Share::Read:
        shareMode = FILE_SHARE_READ;
        break;
    case Share::ReadWrite:
        shareMode = FILE_SHARE_READ | FILE_SHARE_WRITE;
        break;
    }
    // CREATE_NEW fails when the name exists, CREATE_ALWAYS empties an existing file, and
    // OPEN_ALWAYS keeps its contents or creates it. The starting value covers a disposition
    // outside the enum.
    DWORD creation = OPEN_EXISTING;
    switch (disposition) {
    case Disposition::OpenExisting:
        creation = OPEN_EXISTING;
        break;
    case Disposition::CreateAlways:
        creation = CREATE_ALWAYS;
        break;
    case Disposition::CreateNew:
        creation = CREATE_NEW;
        break;
    case Disposition::OpenAlways:
        creation = OPEN_ALWAYS;
        break;
    }
    // The null security attributes also mean that child processes do not inherit the handle.
    const HANDLE opened = CreateFileA(path.c_str(), desiredAccess, shareMode, nullptr, creation,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        handle = INVALID_FILE;
        return lastError();
    }
    handle = reinterpret_cast<FileHandle>(opened);
    return 0;
}

// Success with actual 0 means the end of the file, so callers have to look at both the result and
// the count.
std::uint32_t readFile(FileHandle handle, void *buffer, std::uint32_t count,
                       std::uint32_t &actual) {
    DWORD got = 0;
    const BOOL ok = ReadFile(toHandle(handle), buffer, count, &got, nullptr);
    actual = got;
    return ok ? 0 : lastError();
}

std::uint32_t writeFile(FileHandle handle, const void *buffer, std::uint32_t count,
                        std::uint32_t &actual) {
    DWORD put = 0;
    const BOOL ok = WriteFile(toHandle(handle), buffer, count, &put, nullptr);
    actual = put;
    return ok ? 0 : lastError();
}

std::uint32_t seekFile(FileHandle handle, std::int32_t offset) {
    // Without the high part the distance is a signed 32-bit value, so a
    // negative one fails with ERROR_NEGATIVE_SEEK and the position stays.
    SetLastError(0);
    const DWORD position = SetFilePointer(toHandle(handle), offset, nullptr, FILE_BEGIN);
    // The returned position can equal INVALID_SET_FILE_POINTER without a failure, so the last
    // error, cleared beforehand, has the final word.
    if (position == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR)
        return static_cast<std::uint32_t>(GetLastError());
    return 0;
}

std::uint32_t fileSize(FileHandle handle, std::uint64_t &size) {
    LARGE_INTEGER value;
    if (!GetFileSizeEx(toHandle(handle), &value)) {
        size = 0;
        return lastError();
    }
    size = static_cast<std::uint64_t>(value.QuadPart);
    return 0;
}

std::uint32_t closeFile(FileHandle handle) {
    return CloseHandle(toHandle(handle)) ? 0 : lastError();
}

// Reads the last write time as local time in DOS form, with steps of two seconds. On every failure
// dosDateTime stays -1, which no real date gives, since its month field would be 15.
std::uint32_t getFileDosDateTime(FileHandle handle, std::int32_t &dosDateTime) {
    dosDateTime = -1;
    FILETIME lastWrite;
    FILETIME local;
    WORD date = 0;
    WORD time = 0;
    if (!GetFileTime(toHandle(handle), nullptr, nullptr, &lastWrite) ||
        !FileTimeToLocalFileTime(&lastWrite, &local))
        return lastError();
    // Wine wraps years after 2107 into the 7-bit year field instead of
    // failing as Windows does.
    SYSTEMTIME fields;
    if (!FileTimeToSystemTime(&local, &fields))
        return lastError();
    // The year field has 7 bits counting from 1980, so 1980 + 127 = 2107 is the last year it can
    // hold.
    if (fields.wYear < 1980 || fields.wYear > 2107)
        return ERR_INVALID_PARAMETER;
    if (!FileTimeToDosDateTime(&local, &date, &time))
        return lastError();
    // The date goes in the high word and the time in the low one: 2024-03-15 13:45:30 gives 0x586F
    // and 0x6DAF, together 0x586F6DAF. From 2044 on the top bit is set and the result is negative,
    // so test the returned code, not the sign.
    dosDateTime = static_cast<std::int32_t>(static_cast<std::uint32_t>(date) << 16 | time);
    return 0;
}

// The reverse of getFileDosDateTime: local DOS time is split, converted to UTC and stored as the
// last write time. The null arguments leave the creation and access times alone. The handle must
// have been opened with write access.
std::uint32_t setFileDosDateTime(FileHandle handle, std::int32_t dosDateTime) {
    // Made unsigned first, so that dates from 2044 on, which arrive as negative numbers, shift
    // without sign bits.
    const auto packed = static_cast<std::uint32_t>(dosDateTime);
    FILETIME local;
    FILETIME lastWrite;
    if (!DosDateTimeToFileTime(static_cast<WORD>(packed >> 16), static_cast<WORD>(packed & 0xFFFFu),
                               &local) ||
        !LocalFileTimeToFileTime(&local, &lastWrite) ||
        !SetFileTime(toHandle(handle), nullptr, nullptr, &lastWrite))
        return lastError();
    return 0;
}

// Reports the first match only; with a null found it is a plain test for existence. The search
// handle needs FindClose, not CloseHandle.
bool findFirst(const std::string &pattern, FoundEntry *found) {
    WIN32_FIND_DATAA data;
    const HANDLE search = FindFirstFileA(pattern.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    if (found) {
        found->name = data.cFileName;
        found->attributes = static_cast<std::uint32_t>(data.dwFileAttributes);
    }
    FindClose(search);
    return true;
}

std::uint32_t driveType(const std::string &root) {
    return static_cast<std::uint32_t>(GetDriveTypeA(root.c_str()));
}

std::uint32_t createDirectory(const std::string &path) {
    return CreateDirectoryA(path.c_str(), nullptr) ? 0 : lastError();
}

std::uint32_t removeDirectory(const std::string &path) {
    return RemoveDirectoryA(path.c_str()) ? 0 : lastError();
}

std::uint32_t deleteFile(const std::string &path) {
    return DeleteFileA(path.c_str()) ? 0 : lastError();
}

// Without replace, an existing target makes the call fail and both files stay as they were.
std::uint32_t moveFile(const std::string &from, const std::string &to, bool replace) {
    const DWORD flags = replace ? MOVEFILE_REPLACE_EXISTING : 0;
    return MoveFileExA(from.c_str(), to.c_str(), flags) ? 0 : lastError();
}

// True for any reparse point, so junctions count as well as symbolic links. A path whose
// attributes cannot be read is reported as no link.
bool isLink(const std::string &path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

std::uint32_t setReadOnly(const std::string &path, bool readOnly) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return lastError();
    // Only the read-only bit changes; the other attributes are written back as they were read.
    const DWORD wanted = readOnly ? (attributes | FILE_ATTRIBUTE_READONLY)
                                  : (attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    if (wanted == attributes)
        return 0;
    return SetFileAttributesA(path.c_str(), wanted) ? 0 : lastError();
}

std::string nameMatchForm(const std::string &path) {
    return upperCaseAnsi(path);
}

// Measures the visible window, not the wider scroll buffer. Both edges are inclusive, hence the 1:
// Left 0 and Right 119 make 120 columns. The query fails when standard error is redirected, which
// gives 80.
int terminalColumns() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info))
        return info.srWindow.Right - info.srWindow.Left + 1;
    return 80;
}

// One spelling is enough here, as Windows file lookups normally ignore case themselves.
std::vector<std::string> namesIgnoringCase(const std::string &path) {
    return {path};
}

bool slashSeparatesLevels() {
    return true;
}

std::string moduleFileName() {
    std::vector<char> buffer(MAX_PATH + 1);
    for (;;) {
        const DWORD length =
            GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return std::string();
        // A name that fills the buffer may have been cut.
        if (length < buffer.size())
            return std::string(buffer.data(), length);
        // The size doubles from 261 and reaches 33408 on the eighth try; a name that does not fit
        // even then yields an empty string.
        if (buffer.size() >= 32768)
            return std::string();
        buffer.resize(buffer.size() * 2);
    }
}

std::string fromNativePath(const std::string &nativePath) {
    return nativePath;
}

std::string toNativePath(const std::string &path) {
    return path;
}

// Converts a copy in place by the ANSI code page. The length stays the same, and an empty text
// skips the call.
std::string upperCaseAnsi(const std::string &text) {
    std::string upper = text;
    if (!upper.empty())
        CharUpperBuffA(&upper[0], static_cast<DWORD>(upper.size()));
    return upper;
}

std::string tempDirectory() {
    char buffer[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathA(static_cast<DWORD>(sizeof buffer), buffer);
    // Without one, the current directory.
    std::string directory =
        length > 0 && length < sizeof buffer ? std::string(buffer, length) : std::string(".\\");
    // There is always a last character to look at: the string is either a nonempty result or ".\".
    // Callers can append a file name directly.
    if (directory.back() != '\\')
        directory += '\\';
    return directory;
}

std::string systemErrorText(std::uint32_t code) {
    char buffer[512];
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, buffer, sizeof buffer, nullptr);
    std::string text(buffer, length);
    // System messages usually end in a full stop and a line break; both go, so the text fits
    // inside a sentence. A message that is missing or has nothing else in it falls back to the
    // code's number.
    while (!text.empty() &&
           (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    if (text.empty())
        return "System error " + std::to_string(code);
    return text;
}

} // namespace orvanta::platform
