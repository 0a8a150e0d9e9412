#include "cli/package_support.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "cli/terminal_host.h"
#include "extract/lzhuf_decoder.h"
#include "platform/platform.h"

namespace orvanta::cli {

std::string userPath(const std::string &nativePath) {
    return platform::fromNativePath(nativePath);
}

std::string userDirectory(const std::string &nativePath) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(nativePath, error);
    return platform::fromNativePath(error ? nativePath : absolute.string());
}

int statusFor(const PackageProblem &problem) {
    return problem.kind == PackageProblem::Kind::Unreadable ? EXIT_FAILURE_GENERAL : EXIT_DAMAGED;
}

void failWith(const PackageProblem &problem) {
    throw CommandError{problem.message(), statusFor(problem)};
}

void loadCheckedBlock(const std::string &setupPath, SetupData &data,
                      std::vector<std::string> &notes) {
    if (const PackageProblem problem = loadPackageBlock(setupPath, data))
        failWith(problem);
    if (const PackageProblem problem = checkFileTable(setupPath, data, notes))
        failWith(problem);
}

StreamStats checkWholeStream(const std::string &package, const std::string &setupDir,
                             const SetupData &data, bool progressBar) {
    StreamStats stats;
    catchInterrupts();
    ProgressLine bar(progressBar && stderrIsTerminal());
    const StreamProgress progress = [&bar](std::uint64_t done, std::uint64_t total) {
        if (interrupted())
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
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", colorReference & 0xFFu,
                  (colorReference >> 8) & 0xFFu, (colorReference >> 16) & 0xFFu);
    return text;
}

std::string dosDateTimeText(std::int32_t dosDateTime) {
    if (dosDateTime == -1)
        return {};
    const std::uint32_t value = static_cast<std::uint32_t>(dosDateTime);
    const unsigned date = value >> 16;
    const unsigned time = value & 0xFFFFu;
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u", 1980 + (date >> 9),
                  (date >> 5) & 15u, date & 31u, time >> 11, (time >> 5) & 63u, (time & 31u) * 2);
    return text;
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
