#pragma once
// Where a file table row is written, and whether that is safe. The splitter,
// the shortcut plan, the staging file's choice of name and the packer's
// wording all take the answer from here.
//
// A row goes to installDir\subdir\<file-name part of name>, the file-name
// part being what follows the last "\" or ":" of name. Windows takes "/" as a
// separator too and drops trailing dots and spaces from a level when it opens
// a path (so ".. " opens as ".."), whatever system made the package.

#include <string>

namespace orvanta {

// "\" and "/", the separators Windows takes in a path.
bool isPathSeparator(char c);

// True for a path level that Windows opens as a device wherever it stands:
// CON, PRN, AUX, NUL, COM0..COM9, LPT0..LPT9 (also with a superscript digit
// of Windows-1252), whatever the case, also with an extension or trailing
// spaces ("nul.txt", "COM1 "), and CONIN$, CONOUT$.
bool isDeviceName(const std::string &level);

// The folder a row's file goes to: installDir itself for an empty subdir.
std::string entryDirectory(const std::string &installDir, const std::string &subdir);
// The file a row is written to: entryDirectory joined with the file-name part
// of name.
std::string entryTarget(const std::string &installDir, const std::string &subdir,
                        const std::string &name);

// Why a row's target is not safe to write. Level is the offending level of
// subdir or name where there is one.
struct EntryProblem {
    enum class Kind {
        None,
        SubdirAbsolute,    // starts with a separator
        SubdirDrive,       // holds ":" (a drive or a stream)
        SubdirParent,      // a level ".."
        SubdirDevice,      // a level that is a device name
        SubdirTrailingDot, // a level ending in a dot or a space
        NameNoFileName,    // the file-name part is empty
        NameSlash,         // the file-name part holds "/"
        NameDevice,        // the file-name part is a device name
        NameTrailingDot,   // a level of name ending in a dot or a space
    };
    Kind kind = Kind::None;
    std::string level;
};

// The first problem of the row, checking subdir before name; Kind::None when
// the target stays inside installDir and Windows opens it under the very
// name given. Strings as stored in the block.
EntryProblem entryProblem(const std::string &subdir, const std::string &name);

// True when entryProblem finds nothing.
bool entryTargetSafe(const std::string &subdir, const std::string &name);

// Two rows that entryTargetSafe accepts write one file on Windows exactly
// when their keys are equal: the levels of subdir and the file-name part of
// name joined by "\", "/" read as "\", each level without its trailing dots
// and spaces and left out when nothing remains, upper-cased by the ANSI
// rules. (The key of a refused row is only a name for it.)
std::string windowsTargetKey(const std::string &subdir, const std::string &name);
// The same on the running system: windowsTargetKey on Windows; on POSIX,
// where case tells names apart and a "/" is part of a name, the levels
// between "\" as they are, without empty and "." levels.
std::string systemTargetKey(const std::string &subdir, const std::string &name);

// True for a relative path that cannot leave the directory it is joined to:
// not starting with a separator, no ":" (drive or stream), and no level made
// only of dots and blanks other than "." itself.
bool staysInside(const std::string &relativePath);

// Why Windows would not make a folder under the very name path gives, for
// the default installation directory ("C:\\Tools"): a ":" past the drive
// prefix, a level "." or "..", a device name, a level ending in a dot or a
// space (Windows drops them), or a character no name may hold
// (< > " | ? * and control characters). Empty when there is none.
std::string directoryPathProblem(const std::string &path);

// Why a program folder's name would not make one folder inside the Start
// menu's Programs folder under that very name: "leads outside the Start
// menu's Programs folder" when staysInside refuses it, else the level rules
// of directoryPathProblem. Empty when there is none.
std::string programFolderProblem(const std::string &relativePath);

} // namespace orvanta
