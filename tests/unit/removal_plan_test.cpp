// The removal of what an uninstall log records, against a scripted file
// system: unchanged files go, changed and added ones stay and are named,
// folders go deepest first, a file in use is named, an unsafe log touches
// nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "format/crc32.h"
#include "install/removal_plan.h"
#include "platform/platform.h"

namespace orvanta {
namespace {

using Kind = UninstallLogEntry::Kind;
using Why = KeptItem::Why;

// A file system of whole paths ("C:\APP\BIN\A.TXT"), case-insensitive as
// Windows is, that records every change made to it.
class ScriptedFiles final : public RemovalHost {
public:
    // The map key is the upper-cased path, so the spelling used at creation is kept here for
    // listings and failure messages. Content has meaning for files alone.
    struct Node {
        RemovalHost::Kind kind = RemovalHost::Kind::File;
        std::string content;
        std::string shownName; // as created
    };

    // The add functions create no parent folders, and adding a path that exists replaces its node.
    // The tests use this to edit a file or to turn a folder into a link.
    void addFolder(const std::string &path) { put(path, {RemovalHost::Kind::Folder, "", path}); }
    void addFile(const std::string &path, const std::string &content) {
        put(path, {RemovalHost::Kind::File, content, path});
    }
    void addLink(const std::string &path) { put(path, {RemovalHost::Kind::Link, "", path}); }

    // Inside this class Kind is the inherited RemovalHost::Kind, which hides the alias above;
    // outside it, Kind means the log entry's kind.
    Kind kindOf(const std::string &path) override {
        const auto found = nodes.find(key(path));
        return found == nodes.end() ? Kind::Missing : found->second.kind;
    }
    // On an error size and crc stay untouched, so a caller must look at the result before using
    // them.
    std::uint32_t digestOf(const std::string &path, std::uint64_t &size,
                           std::uint32_t &crc) override {
        const auto found = nodes.find(key(path));
        if (found == nodes.end())
            return platform::ERR_FILE_NOT_FOUND;
        if (const auto error = unreadable.find(key(path)); error != unreadable.end())
            return error->second;
        size = found->second.content.size();
        crc = crc32Update(0, found->second.content.data(), found->second.content.size());
        return 0;
    }
    // A path in use is refused before its kind is looked at. Folders and links are refused as not
    // found, so a plan that tries to delete a link as a file removes nothing.
    std::uint32_t deleteFile(const std::string &path) override {
        if (inUse.count(key(path)))
            return platform::ERR_SHARING_VIOLATION;
        if (kindOf(path) != Kind::File)
            return platform::ERR_FILE_NOT_FOUND;
        nodes.erase(key(path));
        changes.push_back("delete " + path);
        return 0;
    }
    // Refuses a folder that still holds something, as Windows does. This is what makes the order
    // of removal matter: a parent tried before its children would stay.
    std::uint32_t removeFolder(const std::string &path) override {
        if (kindOf(path) != Kind::Folder)
            return platform::ERR_PATH_NOT_FOUND;
        if (!folderContents(path).empty())
            return platform::ERR_DIR_NOT_EMPTY;
        nodes.erase(key(path));
        changes.push_back("rmdir " + path);
        return 0;
    }
    // Lists direct children, in the order of their upper-cased keys. For C:\APP it gives "BIN\"
    // and "README.TXT" but not BIN\HELLO.EXE, whose key has a further backslash after the prefix.
    // The backslash that ends the prefix keeps a sibling such as C:\APPX out, and the one added to
    // folder names is how the caller tells them from files.
    std::vector<std::string> folderContents(const std::string &path) override {
        const std::string prefix = key(path) + "\\";
        std::vector<std::string> names;
        // The prefix length is measured on the key but cut from the shown name, so upper-casing
        // must not change a path's length.
        for (const auto &[k, node] : nodes)
            if (k.compare(0, prefix.size(), prefix) == 0 &&
                k.find('\\', prefix.size()) == std::string::npos)
                names.push_back(node.shownName.substr(prefix.size()) +
                                (node.kind == Kind::Folder ? "\\" : ""));
        return names;
    }

    // Tests write to these containers directly. Keys in nodes, inUse and unreadable must then be
    // upper-case, or the lookups above will not find them.
    std::map<std::string, Node> nodes;
    std::set<std::string> inUse;                     // open without delete sharing
    std::map<std::string, std::uint32_t> unreadable; // the error its reading meets
    // Holds successful removals in the order they happened, spelled as the caller passed the path;
    // a refused call leaves no trace.
    std::vector<std::string> changes;

private:
    static std::string key(const std::string &path) { return platform::upperCaseAnsi(path); }
    void put(const std::string &path, Node node) { nodes[key(path)] = std::move(node); }
};

const std::string APP = "C:\\APP";
const std::string MENU = "C:\\MENU";

// Starts from 0 as digestOf does, so equal content gives equal checksums in the log and on the
// scripted disk.
std::uint32_t crcOf(const std::string &text) {
    return crc32Update(0, text.data(), text.size());
}

// The path is relative to the program folder, as in the log; the caller adds the root when it
// creates the file itself.
UninstallLogEntry fileEntry(const std::string &path, const std::string &content) {
    return {Kind::File, path, static_cast<std::uint32_t>(content.size()), crcOf(content)};
}

// An installation: C:\APP with BIN\HELLO.EXE, DOC\A\B\NOTE.TXT, README.TXT,
// the uninstaller and its log; C:\MENU\Vendor\Hello with one shortcut, the
// Vendor level already there before (not recorded).
struct Installation {
    ScriptedFiles files;
    UninstallLog log;
    // The two names are the uninstaller's own files. No log entry records them, so the removal has
    // to learn of them here, or they would count as added files.
    RemovalRoots roots{APP, MENU, {"UNINSTALL.EXE", "UNINSTALL.LOG"}};

    Installation() {
        files.addFolder(APP);
        files.addFolder(MENU);
        files.addFolder(MENU + "\\Vendor");
        files.addFile(MENU + "\\Vendor\\Other.lnk", "another program's");
        log.id = "Hello";
        // Folders are logged parents first, so removing them in log order would fail on DOC, which
        // still holds DOC\A.
        for (const char *folder : {"BIN", "DOC", "DOC\\A", "DOC\\A\\B"}) {
            files.addFolder(APP + "\\" + folder);
            log.entries.push_back({Kind::Folder, folder, 0, 0});
        }
        for (const auto &[path, content] :
             std::map<std::string, std::string>{{"BIN\\HELLO.EXE", "MZ hello"},
                                                {"DOC\\A\\B\\NOTE.TXT", "note"},
                                                {"README.TXT", "read me"}}) {
            files.addFile(APP + "\\" + path, content);
            log.entries.push_back(fileEntry(path, content));
        }
        files.addFolder(MENU + "\\Vendor\\Hello");
        files.addFile(MENU + "\\Vendor\\Hello\\HELLO.LNK", "link");
        // Menu entries are relative to the Programs folder, not to the program folder. The folder
        // is logged before its shortcut, though the shortcut has to go first.
        log.entries.push_back({Kind::MenuFolder, "Vendor\\Hello", 0, 0});
        log.entries.push_back({Kind::Shortcut, "Vendor\\Hello\\HELLO.LNK", 0, 0});
        files.addFile(APP + "\\UNINSTALL.EXE", "MZ uninstall");
        files.addFile(APP + "\\UNINSTALL.LOG", "log");
    }

    // Runs both stages in their required order on one outcome, since the second can still add kept
    // items, such as an uninstaller in use. After a refusal the second stage is called as well and
    // must change nothing.
    RemovalOutcome remove() {
        RemovalOutcome outcome = runRemoval(log, roots, files);
        finishRemoval(log, roots, files, outcome);
        return outcome;
    }

    // Gives paths as created, sorted by their upper-cased keys, so two results can be compared
    // directly.
    std::vector<std::string> left() const {
        std::vector<std::string> out;
        for (const auto &[key, node] : files.nodes)
            out.push_back(node.shownName);
        return out;
    }
};

// Reduces the kept items to path and reason, leaving out the number each also carries, so the
// cases need not state it.
std::vector<std::pair<std::string, Why>> keptOf(const RemovalOutcome &outcome) {
    std::vector<std::pair<std::string, Why>> out;
    for (const KeptItem &item : outcome.kept)
        out.emplace_back(item.path, item.why);
    return out;
}

TEST(RemovalPlan, UnchangedInstallationGoesWholeDeepestFirst) {
    Installation setup;
    const RemovalOutcome outcome = setup.remove();
    EXPECT_EQ(outcome.result, RemovalOutcome::Result::Removed);
    EXPECT_TRUE(outcome.kept.empty());
    // Files go first in log order, then folders by the number of levels in the full path across
    // both roots: DOC\A\B has five counting the drive, DOC\A and Vendor\Hello four, BIN and DOC
    // three. Ties fall in log order here. The uninstaller, its log and the program folder come
    // last.
    EXPECT_EQ(
        setup.files.changes,
        (std::vector<std::string>{
            "delete C:\\APP\\BIN\\HELLO.EXE", "delete C:\\APP\\DOC\\A\\B\\NOTE.TXT",
            "delete C:\\APP\\README.TXT", "delete C:\\MENU\\Vendor\\Hello\\HELLO.LNK",
            "rmdir C:\\APP\\DOC\\A\\B", "rmdir C:\\APP\\DOC\\A", "rmdir C:\\MENU\\Vendor\\Hello",
            "rmdir C:\\APP\\BIN", "rmdir C:\\APP\\DOC", "delete C:\\APP\\UNINSTALL.EXE",
            "delete C:\\APP\\UNINSTALL.LOG", "rmdir C:\\APP"}));
    // The menu level that was there before stays, with the other program's shortcut.
    EXPECT_EQ(setup.left(),
              (std::vector<std::string>{MENU, MENU + "\\Vendor", MENU + "\\Vendor\\Other.lnk"}));
}

TEST(RemovalPlan, ChangedAddedAndInUseAreKeptAndNamed) {
    struct Case {
        const char *what;
        void (*arrange)(Installation &);
        std::vector<std::pair<std::string, Why>> kept;
    };
    // Each case alters a finished installation and names the one item that must stay. "read me!"
    // differs from the recorded 7 bytes by its size, but "READ ME" is also 7 bytes long, so the
    // checksum alone gives it away.
    const Case cases[] = {
        {"an edited file",
         [](Installation &s) { s.files.addFile(APP + "\\README.TXT", "read me!"); },
         {{APP + "\\README.TXT", Why::Changed}}},
        {"same size, other content",
         [](Installation &s) { s.files.addFile(APP + "\\README.TXT", "READ ME"); },
         {{APP + "\\README.TXT", Why::Changed}}},
        {"a folder where a file was",
         [](Installation &s) {
             s.files.nodes.erase("C:\\APP\\README.TXT");
             s.files.addFolder(APP + "\\README.TXT");
         },
         {{APP + "\\README.TXT", Why::Changed}}},
        {"an added file deep down",
         [](Installation &s) { s.files.addFile(APP + "\\DOC\\A\\B\\mine.txt", "mine"); },
         {{APP + "\\DOC\\A\\B\\mine.txt", Why::Added}}},
        {"an added folder",
         [](Installation &s) {
             // An added folder is reported once, with its trailing backslash, and p.dll inside it
             // is not named separately.
             s.files.addFolder(APP + "\\BIN\\plugins");
             s.files.addFile(APP + "\\BIN\\plugins\\p.dll", "p");
         },
         {{APP + "\\BIN\\plugins\\", Why::Added}}},
        {"an added file beside the uninstaller",
         [](Installation &s) { s.files.addFile(APP + "\\settings.ini", "x=1"); },
         {{APP + "\\settings.ini", Why::Added}}},
        {"a file in use",
         [](Installation &s) { s.files.inUse.insert("C:\\APP\\BIN\\HELLO.EXE"); },
         {{APP + "\\BIN\\HELLO.EXE", Why::InUse}}},
        {"a file that cannot be read",
         [](Installation &s) { s.files.unreadable["C:\\APP\\README.TXT"] = 5; },
         {{APP + "\\README.TXT", Why::Failed}}},
        {"a file another program writes to, which cannot even be read",
         [](Installation &s) {
             // The same failed read is reported by its error: a sharing violation means in use,
             // while the 5 in the case above means failed.
             s.files.unreadable["C:\\APP\\README.TXT"] = platform::ERR_SHARING_VIOLATION;
         },
         {{APP + "\\README.TXT", Why::InUse}}},
        {"the uninstaller in use",
         [](Installation &s) { s.files.inUse.insert("C:\\APP\\UNINSTALL.EXE"); },
         {{APP + "\\UNINSTALL.EXE", Why::InUse}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Installation setup;
        c.arrange(setup);
        const RemovalOutcome outcome = setup.remove();
        EXPECT_EQ(outcome.result, RemovalOutcome::Result::Kept);
        // The folders that had to stay because of the kept item are not reported themselves.
        EXPECT_EQ(keptOf(outcome), c.kept);
        // Everything else went: what is left is the kept item, the folders on
        // its way and what was there before.
        for (const std::string &path : setup.left()) {
            const std::string kept = c.kept.front().first;
            // Both prefix checks are needed for an added folder. "C:\APP\BIN\plugins" is a prefix
            // of the kept name, which ends in a backslash, while "plugins\p.dll" begins with that
            // name. UNINSTALL.EXE matches neither in the other cases, so it must go even when
            // something is kept.
            const bool onItsWay = kept.compare(0, path.size(), path) == 0;
            const bool before = path.compare(0, MENU.size(), MENU) == 0;
            const bool inside = path.compare(0, kept.size(), kept) == 0;
            EXPECT_TRUE(onItsWay || before || inside) << path;
        }
        // The check above lets anything under the menu root pass, so the recorded shortcut's
        // deletion is confirmed here, exactly once.
        EXPECT_EQ(std::count(setup.files.changes.begin(), setup.files.changes.end(),
                             "delete C:\\MENU\\Vendor\\Hello\\HELLO.LNK"),
                  1);
    }
}

// A recorded file, shortcut or menu folder that is already missing counts as removed: nothing is
// reported and the program folder still goes.
TEST(RemovalPlan, FilesAlreadyGoneAreNoFault) {
    Installation setup;
    setup.files.nodes.erase("C:\\APP\\README.TXT");
    setup.files.nodes.erase("C:\\MENU\\VENDOR\\HELLO\\HELLO.LNK");
    setup.files.nodes.erase("C:\\MENU\\VENDOR\\HELLO");
    const RemovalOutcome outcome = setup.remove();
    EXPECT_EQ(outcome.result, RemovalOutcome::Result::Removed);
    EXPECT_EQ(setup.files.kindOf(APP), RemovalHost::Kind::Missing);
}

// A refusal is all or nothing, so the whole log must be checked before the first deletion.
// README.TXT is logged after HELLO.EXE; checking entry by entry while deleting would already have
// removed HELLO.EXE. Vendor is not recorded, yet it lies on the way to Vendor\Hello, so the levels
// between a root and an entry are checked too.
TEST(RemovalPlan, LinkOnTheWayRemovesNothing) {
    struct Case {
        const char *what;
        void (*arrange)(Installation &);
        const char *refusal;
    };
    const Case cases[] = {
        {"a folder replaced by a junction",
         [](Installation &s) { s.files.addLink(APP + "\\DOC\\A"); },
         "C:\\APP\\DOC\\A is a link or junction"},
        {"a file replaced by a link",
         [](Installation &s) { s.files.addLink(APP + "\\README.TXT"); },
         "C:\\APP\\README.TXT is a link or junction"},
        {"the program folder's parent is a junction",
         [](Installation &s) { s.files.addLink(MENU + "\\Vendor"); },
         "C:\\MENU\\Vendor is a link or junction"},
        {"no Programs folder known", [](Installation &s) { s.roots.programsDir.clear(); },
         "the Start menu's Programs folder is not known, and the log names Vendor\\Hello in it"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Installation setup;
        c.arrange(setup);
        // Taken after the case is arranged, so the link itself is part of what must remain.
        const std::vector<std::string> before = setup.left();
        const RemovalOutcome outcome = setup.remove();
        EXPECT_EQ(outcome.result, RemovalOutcome::Result::Refused);
        EXPECT_EQ(outcome.refusal, c.refusal);
        EXPECT_TRUE(setup.files.changes.empty());
        EXPECT_EQ(setup.left(), before);
    }
}

TEST(RemovalPlan, KeptItemsAreWorded) {
    struct Case {
        KeptItem item;
        const char *text;
    };
    for (const Case &c :
         {Case{{"C:\\A\\x.txt", Why::Changed, 0}, "C:\\A\\x.txt (changed since it was installed)"},
          Case{{"C:\\A\\y\\", Why::Added, 0}, "C:\\A\\y\\ (not installed by this program)"},
          Case{{"C:\\A\\z.exe", Why::InUse, 32}, "C:\\A\\z.exe (in use by another program)"},
          Case{{"C:\\A\\r.txt", Why::Failed, 0}, "C:\\A\\r.txt (cannot be read)"}}) {
        // The item's number does not appear in the text, as the in-use case with 32 shows.
        EXPECT_EQ(keptItemText(c.item), c.text);
    }
}

} // namespace
} // namespace orvanta
