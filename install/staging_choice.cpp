/*
 * Picks a numbered name, 1.$$$ upward, for the staging file and creates the file. Both public
 * functions first collect the names that the package's rows write directly into the installation
 * folder, and pass over any number among them. stagingNameFor only looks, so its answer can be out
 * of date by the time it is used; createStagingFile settles that by creating the file and counting
 * on when the name is taken.
 */
#include "install/staging_choice.h"

#include <set>

#include "install/entry_target.h"
#include "platform/paths.h"
#include "platform/platform.h"

namespace orvanta {

namespace {

// True when subdir names the installation directory itself: no level, or
// only "." levels.
bool isTheFolderItself(const std::string &subdir) {
    std::string level;
    // Runs one step past the end so that the last level is tested too, as if a separator followed
    // it.
    for (std::size_t i = 0; i <= subdir.size(); ++i) {
        if (i == subdir.size() || isPathSeparator(subdir[i])) {
            if (!level.empty() && level != ".")
                return false;
            level.clear();
        } else {
            level += subdir[i];
        }
    }
    return true;
}

// A file name as Windows matches it: letters in either case, trailing dots
// and spaces dropped.
std::string matchForm(const std::string &name) {
    std::size_t end = name.size();
    while (end > 0 && (name[end - 1] == '.' || name[end - 1] == ' '))
        --end;
    return platform::upperCaseAnsi(name.substr(0, end));
}

// The names that rows of data write directly into the installation folder,
// in matchForm.
std::set<std::string> namesWrittenAtTop(const SetupData &data) {
    std::set<std::string> written;
    for (const LibRec *row = data.fileTable.get(); row != nullptr; row = row->next.get())
        if (isTheFolderItself(row->subdir) && entryTargetSafe(row->subdir, row->name))
            written.insert(matchForm(fileNamePart(row->name)));
    return written;
}

// The number n of a name "n.$$$", or 0.
int stagingNumber(const std::string &fileName) {
    // The first dot must begin the suffix and only digits may precede it: "12.$$$" gives 12,
    // "1.2.$$$" gives 0. The limit of five digits keeps std::stoi within an int.
    const std::size_t dot = fileName.find('.');
    if (dot == 0 || dot == std::string::npos ||
        fileName.compare(dot, std::string::npos, ".$$$") != 0 ||
        fileName.find_first_not_of("0123456789") != dot || dot > 5)
        return 0;
    return std::stoi(fileName.substr(0, dot));
}

} // namespace

std::string stagingNameFor(const std::string &directory, const SetupData &data) {
    const std::set<std::string> written = namesWrittenAtTop(data);
    for (int n = 1; n <= STAGING_NAME_LAST; ++n) {
        const std::string name = std::to_string(n) + ".$$$";
        if (written.count(matchForm(name)) != 0)
            continue;
        std::string candidate = joinPath(directory, name);
        if (!fileExists(candidate))
            return candidate;
    }
    return std::string();
}

std::uint32_t createStagingFile(std::string &path, const SetupData &data,
                                platform::FileHandle &handle) {
    const std::string directory = directoryPart(path);
    const std::set<std::string> written = namesWrittenAtTop(data);
    std::string candidate = path;
    int n = stagingNumber(fileNamePart(path));
    for (;;) {
        // CreateNew tests for the name and creates the file in one step, so no other run can take
        // the name in between.
        const std::uint32_t code =
            platform::openFile(candidate, platform::Access::ReadWrite, platform::Share::None,
                               platform::Disposition::CreateNew, handle);
        if (code == 0)
            path = candidate;
        // Success leaves here too, as 0 is neither of the two codes; only a taken name goes on to
        // the next number.
        if (code != platform::ERR_FILE_EXISTS && code != platform::ERR_ALREADY_EXISTS)
            return code;
        do {
            // Counts on from the number in path, or from 1 when stagingNumber found none.
            if (++n > STAGING_NAME_LAST)
                return code;
            candidate = joinPath(directory, std::to_string(n) + ".$$$");
        } while (written.count(matchForm(fileNamePart(candidate))) != 0);
    }
}

} // namespace orvanta
