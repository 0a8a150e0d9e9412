#pragma once
// The uninstall log: what one installation created, so that an uninstaller
// can take exactly that away again. It is written by the installer beside
// the uninstaller and read back as untrusted input: anyone who can write the
// installation folder can edit it.
//
// Text in the ANSI code page (Windows-1252 for our packages), one entry per
// line, fields separated by a tab, lines ended by CR LF:
//
//   Orvanta uninstall log 1
//   id<TAB>OrvantaHello
//   folder<TAB>BIN                       a folder level the installer made
//   file<TAB>BIN\HELLO.EXE<TAB>SIZE<TAB>CRC   SIZE decimal, CRC 8 hex digits
//   menuFolder<TAB>Hello                 a program folder level it made
//   shortcut<TAB>Hello\HELLO.LNK         a shortcut it wrote
//
// folder and file paths are relative to the installation folder (wherever
// it stands now), menuFolder and shortcut paths to the user's Start-menu
// Programs folder. A path is one or more plain levels joined by "\": no
// drive, no leading "\", no "." or "..", no device name, no level ending in
// a dot or a space, no "/" and none of : * ? " < > | or a control character,
// and no longer than MAX_UNINSTALL_PATH.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvanta {

inline constexpr const char *UNINSTALL_LOG_HEADER = "Orvanta uninstall log 1";
// A log is read whole; the largest package holds far fewer entries than
// a log of this size, so a larger file is refused rather than read.
inline constexpr std::uint64_t MAX_UNINSTALL_LOG = 32u << 20;
// The installer makes every path through calls limited to MAX_PATH (260
// with its terminating null), so no entry it wrote is longer; the limit also
// keeps the removal's walk over each entry's levels short.
inline constexpr std::size_t MAX_UNINSTALL_PATH = 259;

struct UninstallLogEntry {
    enum class Kind { Folder, File, MenuFolder, Shortcut };
    Kind kind = Kind::File;
    std::string path; // relative, "\" between levels
    std::uint32_t size = 0;
    std::uint32_t crc = 0; // file only: of the content as installed
};

struct UninstallLog {
    std::string id; // the registry key's name
    std::vector<UninstallLogEntry> entries;
};

// The log's text.
std::string formatUninstallLog(const UninstallLog &log);

// Reads a log's text. False with problem ("line 4: ...") when it does not
// parse or an entry leads anywhere but below its folder; log is then
// unspecified.
bool parseUninstallLog(const std::string &text, UninstallLog &log, std::string &problem);

// Why path cannot be an entry's path (empty when it can).
std::string uninstallPathProblem(const std::string &path);

// The log of an installation over an earlier one (older) of the same id:
// everything either wrote, each path once; a file both wrote keeps the
// newer size and CRC. Paths compare without regard to letter case.
UninstallLog mergeUninstallLogs(const UninstallLog &older, const UninstallLog &newer);

// The kind's word in the log ("folder", "file", ...).
const char *uninstallEntryWord(UninstallLogEntry::Kind kind);

} // namespace orvanta
