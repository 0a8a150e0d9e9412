#include "core/staging_choice.h"

#include <set>

#include "core/entry_target.h"
#include "core/paths.h"
#include "platform/platform.h"

namespace orvanta {

std::string stagingNameFor(const std::string &directory, const SetupData &data) {
    // Targets compared as Windows matches names, in either letter case. A row
    // that entryTargetSafe refuses is never written, and a safe target has no
    // trailing dots or spaces that Windows would drop.
    std::set<std::string> written;
    for (const LibRec *row = data.fileTable.get(); row != nullptr; row = row->next.get())
        if (entryTargetSafe(row->subdir, row->name))
            written.insert(platform::upperCaseAnsi(entryTarget(directory, row->subdir, row->name)));
    for (int n = 1; n <= STAGING_NAME_LAST; ++n) {
        std::string candidate = joinPath(directory, std::to_string(n) + ".$$$");
        if (written.count(platform::upperCaseAnsi(candidate)) != 0)
            continue;
        if (!fileExists(candidate))
            return candidate;
    }
    return std::string();
}

} // namespace orvanta
