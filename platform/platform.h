#pragma once
// The operating-system seam. Everything above this header is portable; the
// win32/ implementation calls the A functions the installer is defined
// against, the posix/ one stands in for them on Linux.
//
// Results are Windows error codes on both sides (0 = success). Paths use the
// installer's conventions: "\" separates, "C:" is a drive prefix; the POSIX
// implementation turns "\" into "/" at the system-call boundary.

#include <cstdint>
#include <string>
#include <vector>

namespace orvanta::platform {

// The Windows error codes that this code names, on either system.
inline constexpr std::uint32_t ERROR_SUCCESS_CODE = 0;
inline constexpr std::uint32_t ERR_FILE_NOT_FOUND = 2;
inline constexpr std::uint32_t ERR_PATH_NOT_FOUND = 3;
inline constexpr std::uint32_t ERR_TOO_MANY_OPEN_FILES = 4;
inline constexpr std::uint32_t ERR_ACCESS_DENIED = 5;
inline constexpr std::uint32_t ERR_INVALID_HANDLE = 6;
inline constexpr std::uint32_t ERR_NOT_ENOUGH_MEMORY = 8;
inline constexpr std::uint32_t ERR_NOT_SAME_DEVICE = 17;
inline constexpr std::uint32_t ERR_WRITE_PROTECT = 19;
inline constexpr std::uint32_t ERR_GEN_FAILURE = 31;
inline constexpr std::uint32_t ERR_SHARING_VIOLATION = 32;
inline constexpr std::uint32_t ERR_HANDLE_EOF = 38;
inline constexpr std::uint32_t ERR_FILE_EXISTS = 80;
inline constexpr std::uint32_t ERR_INVALID_PARAMETER = 87;
inline constexpr std::uint32_t ERR_DISK_FULL = 112;
inline constexpr std::uint32_t ERR_INVALID_NAME = 123;
inline constexpr std::uint32_t ERR_NEGATIVE_SEEK = 131;
inline constexpr std::uint32_t ERR_DIR_NOT_EMPTY = 145;
inline constexpr std::uint32_t ERR_ALREADY_EXISTS = 183;
inline constexpr std::uint32_t ERR_FILENAME_EXCED_RANGE = 206;
inline constexpr std::uint32_t ERR_FILE_TOO_LARGE = 223;
inline constexpr std::uint32_t ERR_DIRECTORY = 267;
inline constexpr std::uint32_t ERR_IO_DEVICE = 1117;
inline constexpr std::uint32_t ERR_CANT_RESOLVE_FILENAME = 1921;

// The system's own words for a code this layer returned, without a final
// period: FormatMessageA's text on Windows; on POSIX strerror's text for the
// errno behind the last failure that gave this code ("Is a directory",
// "Read-only file system"), else for the nearest errno. Every message that
// reports a system failure words it with this.
std::string systemErrorText(std::uint32_t code);

// File attribute bits, as FindFirstFileA reports them.
inline constexpr std::uint32_t ATTR_READONLY = 0x01;
inline constexpr std::uint32_t ATTR_HIDDEN = 0x02;
inline constexpr std::uint32_t ATTR_SYSTEM = 0x04;
inline constexpr std::uint32_t ATTR_DIRECTORY = 0x10;
inline constexpr std::uint32_t ATTR_ARCHIVE = 0x20;

// Drive types, as GetDriveTypeA answers.
inline constexpr std::uint32_t DRIVE_TYPE_UNKNOWN = 0;
inline constexpr std::uint32_t DRIVE_TYPE_NO_ROOT = 1;
inline constexpr std::uint32_t DRIVE_TYPE_REMOVABLE = 2;
inline constexpr std::uint32_t DRIVE_TYPE_FIXED = 3;

// An open file. Win32: a HANDLE; POSIX: a descriptor.
using FileHandle = std::intptr_t;
inline constexpr FileHandle INVALID_FILE = -1;

enum class Access { Read, Write, ReadWrite };
// What other openers may do while the file is open. The POSIX side has no
// mandatory sharing and ignores it.
enum class Share { None, Read, ReadWrite };
enum class Disposition {
    OpenExisting, // fail when missing
    CreateAlways, // create, or truncate an existing file
    CreateNew,    // fail when anything of that name exists, a link included
    OpenAlways,   // open, or create when missing; content kept
};

std::uint32_t openFile(const std::string& path, Access access, Share share,
                       Disposition disposition, FileHandle& handle);
// A short count with result 0 is the end of the file.
std::uint32_t readFile(FileHandle handle, void* buffer, std::uint32_t count,
                       std::uint32_t& actual);
std::uint32_t writeFile(FileHandle handle, const void* buffer, std::uint32_t count,
                        std::uint32_t& actual);
// Positions at offset bytes from the start. The offset is signed as in
// SetFilePointer: a negative one (a stored value of 2^31 or more) fails with
// ERR_NEGATIVE_SEEK and leaves the position unchanged.
std::uint32_t seekFile(FileHandle handle, std::int32_t offset);
std::uint32_t fileSize(FileHandle handle, std::uint64_t& size);
std::uint32_t closeFile(FileHandle handle);

// Last-write time as a local DOS date-time: date in the high 16 bits, time in
// the low 16 bits. Fails (non-zero) for times a DOS date-time cannot hold.
std::uint32_t getFileDosDateTime(FileHandle handle, std::int32_t& dosDateTime);
// Sets the last-write time only; creation and access times stay.
std::uint32_t setFileDosDateTime(FileHandle handle, std::int32_t dosDateTime);

// One directory search with every attribute admitted (mask 63), closed
// before returning. "*" and "?" in the last component are wildcards; a
// pattern that ends with "\" finds nothing. True when an entry was found.
struct FoundEntry {
    std::string name;
    std::uint32_t attributes = 0;
};
bool findFirst(const std::string& pattern, FoundEntry* found = nullptr);

// GetDriveTypeA for a root such as "C:\" or "\" (the current drive).
std::uint32_t driveType(const std::string& root);

std::uint32_t createDirectory(const std::string& path);
std::uint32_t removeDirectory(const std::string& path);
std::uint32_t deleteFile(const std::string& path);
// Renames, replacing an existing file at to when replace is true.
std::uint32_t moveFile(const std::string& from, const std::string& to, bool replace);

// The names in folder path (without "." and ".."), in the order the system
// gives them; a folder's name ends with "\". Empty when it cannot be read.
std::vector<std::string> folderEntries(const std::string& path);

// True when path itself (not what it leads to) is a symbolic link (POSIX) or
// a reparse point such as a junction (Windows).
bool isLink(const std::string& path);
// The read-only attribute (Windows) or the owner's write permission (POSIX)
// of an existing file: readOnly true takes it away, false gives it back.
std::uint32_t setReadOnly(const std::string& path, bool readOnly);
// The form in which this system's file names compare: upper-cased by the
// ANSI rules on Windows, where names ignore case; unchanged on POSIX.
std::string nameMatchForm(const std::string& path);
// The files that path names when letter case is ignored, as Windows
// ignores it: path itself alone when it exists, else every entry of its
// folder whose name differs from path's last level only in case (on
// Windows, whose file system does this itself, path alone). Empty when
// there is none; two or more leave the choice to the caller.
std::vector<std::string> namesIgnoringCase(const std::string& path);
// Whether "/" in a path of the installer's form separates levels as "\"
// does: on Windows; on POSIX it stands for a "\" inside a name.
bool slashSeparatesLevels();

// Full path of the running executable, in the installer's path form.
std::string moduleFileName();

// Runs commandLine, the user's own, through the system's command interpreter
// (/bin/sh -c; cmd.exe /c) with every "{}" in it standing for nativePath,
// which the interpreter takes as one word whatever characters it holds.
// exitCode gets the command's exit status, -1 when it did not end by itself.
// Result: 0 when the command ran, else the error that kept it from starting.
std::uint32_t runCommandOnFile(const std::string& commandLine, const std::string& nativePath,
                               int& exitCode);

// Conversions between the system's own path form and the installer's. On
// Windows both are the identity; on POSIX "/" and "\" are exchanged.
std::string fromNativePath(const std::string& nativePath);
std::string toNativePath(const std::string& path);

// Whether the system's file names are UTF-8 bytes (POSIX), rather than text
// in the ANSI code page, as the package's names are (Windows).
bool fileNamesAreUtf8();

// Upper-cases by the system's ANSI rules (CharUpperBuffA; on POSIX the
// Windows-1252 letters).
std::string upperCaseAnsi(const std::string& text);

// A directory for temporary files, in the installer's path form, ending with "\".
std::string tempDirectory();

} // namespace orvanta::platform
