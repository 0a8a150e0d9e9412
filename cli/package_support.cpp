/*
 * Gives the package commands a common way to load and check a package, and to put paths, colours,
 * dates and names into text. The checks it calls return a PackageProblem, which failWith turns
 * into a thrown CommandError, so a loading function that returns normally has found no problem
 * that ends the command. loadCheckedBlock builds on loadBlock; checkWholeStream works on data that
 * is already loaded, so it comes after them. The text helpers keep no state and depend only on
 * their arguments.
 */
#include "cli/package_support.h"

#include <cstdio>
#include <filesystem>
#include <new>
#include <system_error>

#include "cli/terminal_host.h"
#include "codec/lzhuf_decoder.h"
#include "platform/dos_time.h"
#include "platform/platform.h"
#include "platform/terminal.h"

namespace orvanta::cli {

std::string userPath(const std::string &nativePath) {
    return platform::fromNativePath(nativePath);
}

std::string userDirectory(const std::string &nativePath) {
    std::error_code error;
    // absolute puts the current folder in front of a relative path, and the target need not exist.
    // This overload reports failure through error instead of throwing; the path is then used as
    // typed.
    const std::filesystem::path absolute = std::filesystem::absolute(nativePath, error);
    return platform::fromNativePath(error ? nativePath : absolute.string());
}

void addPackageArgument(CLI::App &command, std::string &package) {
    command.add_option("package", package, "the package's SETUP.EXE")->required();
}

CLI::Option *addDirectoryOption(CLI::App &command, std::string &directory,
                                const std::string &description) {
    // The check returns an empty string for an accepted value and the error text for a refused
    // one, as CLI11 expects.
    return command.add_option("-d,--directory", directory, description)
        ->check(
            [](const std::string &value) {
                return value.empty() ? std::string("an empty folder name; leave -d out for the "
                                                   "default folder")
                                     : std::string();
            },
            "");
}

int statusFor(const PackageProblem &problem) {
    using Kind = PackageProblem::Kind;
    // Every other kind counts as damage, a missing volume included; a caller that wants another
    // status for that must test the kind before failWith, as loadPackage does.
    return problem.kind == Kind::Unreadable || problem.kind == Kind::NotPackage
               ? EXIT_FAILURE_GENERAL
               : EXIT_DAMAGED;
}

void failWith(const PackageProblem &problem) {
    throw CommandError{problem.message(), statusFor(problem)};
}

namespace {

CommandError tooManyRows(const std::string &setupPath, SetupData &data) {
    // Read before the table is released, so the message does not depend on what the release leaves
    // in data.
    const std::int32_t rows = data.entryCount;
    releaseFileTable(data); // gives the memory back for the message
    return {platform::toNativePath(setupPath) +
                ": too many rows to hold in memory (it ran out after " + std::to_string(rows) +
                " rows)",
            EXIT_FAILURE_GENERAL};
}

} // namespace

void loadBlock(const std::string &setupPath, SetupData &data, LanguageRecord *languages) {
    try {
        if (const PackageProblem problem = loadPackageBlock(setupPath, data, languages))
            failWith(problem);
    } catch (const std::bad_alloc &) {
        throw tooManyRows(setupPath, data);
    }
}

void loadCheckedBlock(const std::string &setupPath, SetupData &data,
                      std::vector<std::string> &notes, LanguageRecord *languages) {
    LanguageRecord ownRecord;
    // recordProblem and the version note below need a language record even when the caller did not
    // ask for one.
    if (!languages)
        languages = &ownRecord;
    loadBlock(setupPath, data, languages);
    if (const PackageProblem problem = recordProblem(setupPath, data, languages))
        failWith(problem);
    if (languages->state == LanguageRecordState::NewerVersion)
        notes.push_back("the language record is of version " + std::to_string(languages->version) +
                        ", newer than this tool reads");
    if (data.integrity.state == RecordState::NewerVersion)
        notes.push_back(newerRecordText(data));
    if (data.uninstall.state == UninstallRecordState::NewerVersion)
        notes.push_back("the uninstall record is of version " +
                        std::to_string(data.uninstall.version) +
                        ", newer than this tool reads; no uninstaller is made from it");
    try {
        if (const PackageProblem problem = checkFileTable(setupPath, data, notes))
            failWith(problem);
    } catch (const std::bad_alloc &) {
        throw tooManyRows(setupPath, data);
    }
}

std::string newerRecordText(const SetupData &data) {
    return "the integrity record is of version " + std::to_string(data.integrity.version) +
           ", newer than this tool reads; its checks were skipped";
}

StreamStats checkWholeStream(const std::string &package, const std::string &setupDir,
                             const SetupData &data, bool progressBar) {
    StreamStats stats;
    platform::catchInterrupts();
    ProgressLine bar(progressBar && platform::stderrIsTerminal(), "checking");
    // The callback is also the way to stop: it returns false after Ctrl-C. For the bar, done 3 of
    // total 8 gives 300 / 8 = 37, and a total of 0 shows 100 instead of dividing by zero.
    const StreamProgress progress = [&bar](std::uint64_t done, std::uint64_t total) {
        if (platform::interrupted())
            return false;
        bar.show(total == 0 ? 100 : static_cast<std::int32_t>(done * 100 / total));
        return true;
    };
    try {
        const PackageProblem problem = checkStream(setupDir, data, stats, progress);
        bar.end();
        if (problem)
            failWith(problem);
    } catch (const ElzhException &e) {
        throw CommandError{package + ": " + e.what(), EXIT_FAILURE_GENERAL};
    }
    if (stats.stopped)
        throw CommandError{package + ": interrupted; the check of the stream did not finish",
                           EXIT_CANCELLED};
    return stats;
}

std::string colorText(std::uint32_t colorReference) {
    // Red sits in the lowest byte, so 0x00112233 becomes "#332211". The masks keep each part to
    // two digits, and 8 bytes hold the seven characters and the terminating zero.
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", colorReference & 0xFFu,
                  (colorReference >> 8) & 0xFFu, (colorReference >> 16) & 0xFFu);
    return text;
}

std::string dosDateTimeText(std::int32_t dosDateTime) {
    if (dosDateTime == -1)
        return {};
    const platform::DosFields f = platform::unpackDosDateTime(dosDateTime);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", f.year, f.month, f.day,
                  f.hour, f.minute, f.second);
    return text;
}

std::string levelTooLong(const std::string &subdir, const std::string &name) {
    std::size_t start = 0;
    // Runs one step past the last character, which closes the last level as a separator would: in
    // "a\b" the levels end at 1 and 3. An empty level, as after a trailing separator, has length 0
    // and passes.
    for (std::size_t i = 0; i <= subdir.size(); ++i) {
        if (i < subdir.size() && subdir[i] != '\\' && subdir[i] != '/')
            continue;
        if (i - start > MAX_NAME_BYTES)
            return subdir.substr(start, i - start);
        start = i + 1;
    }
    // The file-name part as the splitter takes it, before any cut.
    const std::size_t separator = name.find_last_of("\\:");
    // A backslash or colon separates here but a slash does not, unlike in subdir: "C:x\y.txt"
    // gives "y.txt".
    const std::string fileName = separator == std::string::npos ? name : name.substr(separator + 1);
    return fileName.size() > MAX_NAME_BYTES ? fileName : std::string();
}

std::string printable(const std::string &utf8) {
    static const char HEX[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        // The 0 past the end keeps a final 0xC2 from matching the two-byte case below.
        const auto next = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0u;
        if (byte == '\n') {
            shown += "\\n";
        } else if (byte == '\t') {
            shown += "\\t";
        } else if (byte == '\r') {
            shown += "\\r";
        } else if (byte < 0x20 || byte == 0x7F) {
            shown += "\\x";
            shown += HEX[byte >> 4];
            shown += HEX[byte & 0x0F];
        } else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
            shown += "\\u00";
            shown += HEX[next >> 4];
            shown += HEX[next & 0x0F];
            ++i;
        } else {
            shown += static_cast<char>(byte);
        }
    }
    return shown;
}

std::string jsonString(const std::string &utf8) {
    std::string out = "\"";
    for (const char c : utf8) {
        const unsigned byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

} // namespace orvanta::cli
