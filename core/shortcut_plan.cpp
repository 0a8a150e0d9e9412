/*
 * Walks the linked entry list once and turns each entry that passes into a planned shortcut,
 * keeping list order. An entry must pass the extension test, then the path check on both subdir
 * and name, before its paths are joined; one that fails is skipped without an error.
 */
#include "core/shortcut_plan.h"

#include "core/paths.h"
#include "platform/platform.h"

namespace orvanta {

namespace {

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

// Windows drops trailing dots and blanks from a path component, so "..." or
// ".. " can act as "..".
bool isDotsOnly(const std::string &component) {
    // Empty must pass: an entry without a subdir, a doubled separator as in "a//b" and a trailing
    // one all yield an empty component.
    if (component.empty() || component == ".")
        return false;
    return component.find_first_not_of(". ") == std::string::npos;
}

} // namespace

bool staysInside(const std::string &relativePath) {
    if (!relativePath.empty() && isSeparator(relativePath.front()))
        return false;
    if (relativePath.find(':') != std::string::npos)
        return false;
    std::string component;
    for (char c : relativePath) {
        if (isSeparator(c)) {
            if (isDotsOnly(component))
                return false;
            component.clear();
        } else {
            component += c;
        }
    }
    // The loop tests a component only on reaching a separator, so the last one is tested here;
    // "a/.." is refused at this point.
    return !isDotsOnly(component);
}

std::vector<ShortcutPlan> planShortcuts(const std::string &folderPath,
                                        const std::string &installDir, const LibRec *head) {
    std::vector<ShortcutPlan> plans;
    for (const LibRec *entry = head; entry; entry = entry->next.get()) {
        if (platform::upperCaseAnsi(extensionPart(entry->name)) != ".EXE")
            continue;
        // The installer refuses such entries; they get no shortcut either.
        if (!staysInside(entry->subdir) || !staysInside(entry->name))
            continue;
        ShortcutPlan plan;
        plan.workingDirectory =
            entry->subdir.empty() ? installDir : joinPath(installDir, entry->subdir);
        plan.target = joinPath(plan.workingDirectory, entry->name);
        plan.shortcutPath = joinPath(folderPath, changeExtension(entry->name, ".LNK"));
        plans.push_back(std::move(plan));
    }
    return plans;
}

} // namespace orvanta
