#include "core/staging_choice.h"

#include <set>

#include "core/paths.h"
#include "platform/platform.h"

namespace orvanta {

namespace {

// True when subdir names the installation directory itself: no level, or
// only "." levels.
bool isTheFolderItself(const std::string &subdir) {
    std::string level;
    for (std::size_t i = 0; i <= subdir.size(); ++i) {
        if (i == subdir.size() || subdir[i] == '\\' || subdir[i] == '/') {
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

} // namespace

std::string stagingNameFor(const std::string &directory, const SetupData &data) {
    std::set<std::string> written;
    for (const LibRec *row = data.fileTable.get(); row != nullptr; row = row->next.get())
        if (isTheFolderItself(row->subdir))
            written.insert(matchForm(fileNamePart(row->name)));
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

} // namespace orvanta
