#pragma once
// Pieces the package commands share: user paths, problem lines, and the
// forms in which a listing shows colours and dates.

#include <cstdint>
#include <string>
#include <vector>

#include "cli/command.h"
#include "package/package_check.h"

namespace orvanta::cli {

// A path as the user typed it, in the installer's form.
std::string userPath(const std::string &nativePath);
// The same made absolute, so that ensureDirectory creates every level (it
// leaves relative names of one or two characters alone).
std::string userDirectory(const std::string &nativePath);

// The package argument of list, test, extract and install: SETUP.EXE.
void addPackageArgument(CLI::App &command, std::string &package);
// The -d,--directory option of extract and install. An empty value (an unset
// shell variable) is refused rather than taken for the current folder.
CLI::Option *addDirectoryOption(CLI::App &command, std::string &directory,
                                const std::string &description);

// The exit status for a problem, as documented: a package that cannot be
// read at all is a failure, a damaged or incomplete one is damaged.
int statusFor(const PackageProblem &problem);
[[noreturn]] void failWith(const PackageProblem &problem);

// Loads the block of setupPath (and with languages, the language record);
// ends the command on a problem, also when the file table does not fit into
// memory.
void loadBlock(const std::string &setupPath, SetupData &data, LanguageRecord *languages = nullptr);
// Loads the block of setupPath strictly and checks its records and file
// table (notes about them go to notes); ends the command on the first
// problem. languages, when given, receives the language record.
void loadCheckedBlock(const std::string &setupPath, SetupData &data,
                      std::vector<std::string> &notes, LanguageRecord *languages = nullptr);
// The note about an integrity record of a later version.
std::string newerRecordText(const SetupData &data);
// Decodes the whole stream beside setupDir without writing it, with a bar on
// stderr when it is a terminal and progressBar is set; ends the command when
// the stream is damaged or runs out, and with EXIT_CANCELLED on Ctrl-C.
// package is the path the user gave, for the message.
StreamStats checkWholeStream(const std::string &package, const std::string &setupDir,
                             const SetupData &data, bool progressBar);

// 0x00BBGGRR as "#RRGGBB".
std::string colorText(std::uint32_t colorReference);
// A DOS date-time (date in the high 16 bits) as "YYYY-MM-DDTHH:MM:SS";
// empty for -1.
std::string dosDateTimeText(std::int32_t dosDateTime);
// A JSON string literal of UTF-8 text.
std::string jsonString(const std::string &utf8);
// The longest file or folder name Linux file systems take, in bytes.
inline constexpr std::size_t MAX_NAME_BYTES = 255;
// The first level of a row's target (a level of subdir, or the file-name
// part of name) longer than MAX_NAME_BYTES, or empty. Takes the names in the
// form they are written in (UTF-8 for Linux).
std::string levelTooLong(const std::string &subdir, const std::string &name);

// UTF-8 text made safe to print on a terminal: control characters (C0, DEL,
// and C1 as U+0080..U+009F) are written as escapes ("\n", "\t", "\x1b",
// "\u009b"), so that a name or title from a package can neither drive the
// terminal nor forge a line of output.
std::string printable(const std::string &utf8);

} // namespace orvanta::cli
