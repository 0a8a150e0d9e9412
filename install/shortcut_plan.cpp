/*
 * Walks the file table once and plans a shortcut for each row that passes both tests; nothing is
 * written to disk here.
 */
#include "install/shortcut_plan.h"

#include "platform/paths.h"
#include "platform/platform.h"

namespace orvanta {

std::vector<ShortcutPlan> planShortcuts(const std::string &folderPath,
                                        const std::string &installDir, const LibRec *head) {
    std::vector<ShortcutPlan> plans;
    for (const LibRec *entry = head; entry; entry = entry->next.get()) {
        if (platform::upperCaseAnsi(extensionPart(entry->name)) != ".EXE")
            continue;
        // Tested before any path is joined, so a refused row never yields a plan.
        if (!entryTargetSafe(entry->subdir, entry->name))
            continue;
        ShortcutPlan plan;
        plan.workingDirectory = entryDirectory(installDir, entry->subdir);
        plan.target = entryTarget(installDir, entry->subdir, entry->name);
        // Only the last part of the row's name counts: HELLO.EXE becomes HELLO.LNK.
        plan.shortcutPath =
            joinPath(folderPath, changeExtension(fileNamePart(entry->name), ".LNK"));
        plans.push_back(std::move(plan));
    }
    return plans;
}

} // namespace orvanta
