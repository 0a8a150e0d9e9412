/*
 * Turns a package's TOML manifest into a checked Manifest, or throws EPackError at the first
 * fault. loadManifest reads the file, parseManifest parses it, and a Reader walks the table in
 * read(): plain values, the block's language and texts, the uninstall record, the other language
 * sets, the file rows, and last the checks that need all rows. Later steps use the name, texts and
 * uninstall state set by earlier ones, so this order matters. Source files are checked on disk
 * during reading. Folder patterns that match nothing only add warnings to the Manifest.
 */
#include "pack/manifest.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <set>
#include <system_error>

#include <toml++/toml.h>

#include "format/codepage.h"
#include "install/entry_safety.h"
#include "install/entry_target.h"
#include "pack/builtin_languages.h"
#include "pack/nearest_word.h"
#include "pack/pack_error.h"
#include "pack/path_pattern.h"
#include "pack/setup_block_writer.h"
#include "platform/dos_time.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace orvanta {

namespace {

// A top-level key must be listed here before read() can use it, because checkKeys refuses unlisted
// ones first. The list also feeds the "did you mean" hint.
constexpr const char *TOP_KEYS[] = {"name",        "mainProgram",    "volumeSize", "release",
                                    "gradientTop", "gradientBottom", "titleColor", "texts",
                                    "files",       "uninstall",      "language",   "languages"};
constexpr const char *FILE_KEYS[] = {"source",    "folder",  "name",   "subdir",
                                     "overwrite", "exclude", "include"};
constexpr const char *NOT_IN_FILE_NAMES = "\\/:*?\"<>|";

// True when text, written without quotes, is a TOML date or date-time.
bool isTomlDate(const std::string &text) {
    // The TOML parser itself decides: the text becomes the value of a one-line document.
    // 2024-05-01 yields a date node, while a bare word is a parse error and gives false.
    try {
        const toml::table table = toml::parse("release = " + text);
        const toml::node *node = table.get("release");
        return node && (node->is_date() || node->is_date_time());
    } catch (const toml::parse_error &) {
        return false;
    }
}

// Holds what the steps share: the path shown in messages, the folder that sources are relative to,
// the defines and the output folder. After construction no method changes a member; results go
// into the Manifest passed along. The defines are held by reference and must outlive the Reader.
class Reader {
public:
    Reader(std::string shownPath, const fs::path &baseDir, const ManifestDefines &defines,
           const PackOutput &output)
        : shownPath_(std::move(shownPath)), baseDir_(baseDir), defines_(defines), output_(output) {
        std::error_code error;
        // "out/" names the folder "out", but the C runtime's stat on Windows
        // finds no folder under a name that ends in a separator.
        if (!output_.folder.has_filename() && output_.folder.has_relative_path())
            output_.folder = output_.folder.parent_path();
        // A folder that does not exist yet holds nothing a walk could meet, and fs::equivalent
        // needs existing paths. An empty folder turns the tests for pack's own output off.
        if (!output_.folder.empty() && !fs::is_directory(output_.folder, error))
            output_.folder.clear();
    }

    std::string location(const toml::source_region &where) const {
        return where.begin.line > 0 ? shownPath_ + ":" + std::to_string(where.begin.line)
                                    : shownPath_;
    }

    // Callers rely on [[noreturn]]: they use a pointer right after testing it, or end a function
    // with this call. The message reads "pack.toml:12: files.name: problem", and the line is
    // dropped when the region has none.
    [[noreturn]] void fail(const toml::source_region &where, const std::string &key,
                           const std::string &problem) const {
        std::string message = shownPath_;
        if (where.begin.line > 0)
            message += ":" + std::to_string(where.begin.line);
        throw EPackError(message + ": " + key + ": " + problem);
    }

    // skipTables: a table among the keys is not judged here.
    void checkKeys(const toml::table &table, const char *const *allowed, std::size_t count,
                   const std::string &prefix, bool skipTables = false) const {
        for (auto &&[key, node] : table) {
            const std::string name(key.str());
            // readLanguageSets judges these tables later, both their tags and their keys.
            if (skipTables && node.is_table())
                continue;
            if (std::find_if(allowed, allowed + count, [&](const char *k) { return name == k; }) !=
                allowed + count)
                continue;
            const std::string nearest =
                nearestWord(name, std::vector<std::string>(allowed, allowed + count));
            // The position is that of the key, not of its value, so the message points at the
            // misspelt word.
            fail(key.source(), prefix + name,
                 nearest.empty() ? "unknown key" : "unknown key; did you mean '" + nearest + "'?");
        }
    }

    // ${NAME} takes a value given with --define; "$${" stands for "${".
    std::string expand(const std::string &text, const toml::node &node,
                       const std::string &key) const {
        // One pass from left to right. With NAME=1.2, "v${NAME}$${x}" becomes "v1.2${x}". A value
        // put in is not scanned again, so a "${" inside a define stays as it is.
        std::string out;
        std::size_t i = 0;
        while (i < text.size()) {
            // Taken as three characters at once. Copying the first "$" alone would leave "${" to
            // be read as a placeholder in the next round.
            if (text.compare(i, 3, "$${") == 0) {
                out += "${";
                i += 3;
            } else if (text.compare(i, 2, "${") == 0) {
                const std::size_t end = text.find('}', i + 2);
                if (end == std::string::npos)
                    fail(node.source(), key, "\"${\" without a closing \"}\"");
                const std::string name = text.substr(i + 2, end - i - 2);
                const auto found = defines_.find(name);
                if (found == defines_.end())
                    fail(node.source(), key,
                         "\"${" + name + "}\" is not defined (give --define " + name + "=VALUE)");
                out += found->second;
                i = end + 1;
            } else {
                out += text[i++];
            }
        }
        return out;
    }

    // The expanded UTF-8 text of a string key, or fallback when it is absent.
    std::string text(const toml::table &table, const std::string &key, const std::string &shownKey,
                     const std::string &fallback, bool *present = nullptr) const {
        // present tells an absent key from one given as an empty string, which the returned text
        // alone cannot do.
        const toml::node *node = table.get(key);
        if (present)
            *present = node != nullptr;
        // fallback is returned without expand(), so a "${" in a built-in text or in a file's own
        // name stays literal.
        if (!node)
            return fallback;
        const auto *value = node->as_string();
        if (!value)
            fail(node->source(), shownKey, "must be a string");
        return expand(value->get(), *node, shownKey);
    }

    std::string blockString(const std::string &utf8, const toml::source_region &where,
                            const std::string &key) const {
        std::string out;
        std::string problem;
        if (!utf8ToWindows1252(utf8, out, problem))
            fail(where, key, problem);
        // Counted after the conversion, because the limit is on Windows-1252 bytes: "é" takes two
        // bytes in UTF-8 but one here.
        if (out.size() > MAX_BLOCK_STRING)
            fail(where, key,
                 std::to_string(out.size()) + " bytes in Windows-1252, at most 255 fit");
        if (out.find('\0') != std::string::npos)
            fail(where, key, "holds a zero character");
        return out;
    }

    // For an absent key the table's own position is used, so a fault in a default still has a
    // place to point to. The reference leads into the parsed document and is valid as long as that
    // is.
    const toml::source_region &where(const toml::table &table, const std::string &key) const {
        const toml::node *node = table.get(key);
        return node ? node->source() : table.source();
    }

    std::uint32_t color(const toml::table &table, const std::string &key,
                        std::uint32_t fallback) const {
        bool present = false;
        const std::string value = text(table, key, key, "", &present);
        if (!present)
            return fallback;
        // Testing for exactly "#" and six hex digits keeps std::stoul below from throwing or
        // stopping early. The cast matters because isxdigit is undefined for negative char values.
        const bool wellFormed = value.size() == 7 && value[0] == '#' &&
                                std::all_of(value.begin() + 1, value.end(), [](char c) {
                                    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
                                });
        if (!wellFormed)
            fail(where(table, key), key, "\"" + value + "\" is not a colour of the form #RRGGBB");
        const unsigned long rgb = std::stoul(value.substr(1), nullptr, 16);
        const std::uint32_t red = (rgb >> 16) & 0xFF;
        const std::uint32_t green = (rgb >> 8) & 0xFF;
        const std::uint32_t blue = rgb & 0xFF;
        // Red ends in the lowest byte and blue in the third, the reverse of the written order:
        // "#102030" becomes 0x00302010.
        return red | (green << 8) | (blue << 16);
    }

    // Returns 0 when the key is absent. That cannot be mistaken for a given number, since those
    // start at 1.
    std::uint64_t volumeSize(const toml::table &table) const {
        const toml::node *node = table.get("volumeSize");
        if (!node)
            return 0;
        if (const auto *number = node->as_integer()) {
            const std::int64_t bytes = number->get();
            if (bytes < 1 || bytes > 0xFFFFFFFFll)
                fail(node->source(), "volumeSize", "must be from 1 to 4294967295 bytes");
            return static_cast<std::uint64_t>(bytes);
        }
        std::string names;
        if (const auto *name = node->as_string()) {
            for (const VolumePreset &preset : VOLUME_PRESETS) {
                if (name->get() == preset.name)
                    return preset.bytes;
            }
        }
        // Reached for an unknown preset name and for a value of the wrong type alike, so both
        // messages list every preset.
        for (const VolumePreset &preset : VOLUME_PRESETS)
            names += std::string(names.empty() ? "" : ", ") + "\"" + preset.name + "\"";
        fail(node->source(), "volumeSize", "must be a number of bytes or one of " + names);
    }

    // Returns false and leaves dosDateTime untouched when there is no release key.
    bool releaseDate(const toml::table &table, std::int32_t &dosDateTime) const {
        const toml::node *node = table.get("release");
        if (!node)
            return false;
        toml::date date;
        // Starts at zero, so a date without a time means midnight.
        toml::time time{};
        if (const auto *dateTime = node->as_date_time()) {
            // The packed value has no room for a time zone, so an offset is refused instead of
            // being dropped silently.
            if (dateTime->get().offset)
                fail(node->source(), "release",
                     "give a local date and time, without a time zone offset");
            date = dateTime->get().date;
            time = dateTime->get().time;
        } else if (const auto *dateOnly = node->as_date()) {
            date = dateOnly->get();
        } else if (const auto *quoted = node->as_string(); quoted && isTomlDate(quoted->get())) {
            fail(node->source(), "release",
                 "\"" + quoted->get() +
                     "\" is a string; a date is written without quotes, such as "
                     "release = 2024-05-01T12:00:00");
        } else {
            fail(node->source(), "release", "must be a date such as 2024-05-01T12:00:00");
        }
        // Must come before the packing: the DOS format stores the year in seven bits counted from
        // 1980, which ends at 1980 + 127 = 2107.
        if (!platform::dosYearFits(date.year))
            fail(node->source(), "release", "the year must lie between 1980 and 2107");
        // DOS time counts seconds in twos.
        dosDateTime = platform::packDosDateTime(
            {date.year, date.month, date.day, time.hour, time.minute, time.second});
        return true;
    }

    // Accepts one level of a path. The forbidden characters include both separators and ":", so
    // the result cannot add a folder or a drive. Device names pass here and are left to
    // entryTargetProblem in addFile.
    std::string fileName(const std::string &utf8, const toml::source_region &at,
                         const std::string &key) const {
        const std::string name = blockString(utf8, at, key);
        if (name.empty() || name == "." || name == "..")
            fail(at, key, "\"" + utf8 + "\" is not a file name");
        for (const char c : name) {
            // Without the cast, Windows-1252 bytes from 0x80 up would be negative where char is
            // signed, and an accented letter would be refused as a control character.
            if (static_cast<unsigned char>(c) < 0x20 ||
                std::string(NOT_IN_FILE_NAMES).find(c) != std::string::npos)
                fail(at, key,
                     "\"" + utf8 + "\" holds a character Windows does not allow in file names");
        }
        return name;
    }

    // "a/b\c" becomes "a\b\c"; one separator at the end is dropped.
    std::string subdir(const std::string &utf8, const toml::source_region &at,
                       const std::string &key) const {
        std::string path = utf8;
        std::replace(path.begin(), path.end(), '/', '\\');
        if (!path.empty() && path[0] == '\\')
            fail(at, key, "\"" + utf8 + "\" is absolute; give a folder inside the installation");
        if (!path.empty() && path.back() == '\\')
            path.pop_back();
        if (path.empty())
            return {};
        std::string out;
        std::size_t start = 0;
        // start may equal path.size(), which gives a path still ending in "\" an empty last level
        // for fileName to refuse. "a//" loses one separator above, becomes "a\" and fails here;
        // "a//b" fails on its empty middle level.
        while (start <= path.size()) {
            std::size_t end = path.find('\\', start);
            if (end == std::string::npos)
                end = path.size();
            out += (out.empty() ? "" : "\\") + fileName(path.substr(start, end - start), at, key);
            start = end + 1;
        }
        // fileName has limited each level by itself; the levels joined with "\" can still be too
        // long.
        if (out.size() > MAX_BLOCK_STRING)
            fail(at, key, "\"" + utf8 + "\" is over 255 bytes in Windows-1252");
        return out;
    }

    // A row's target is the fault of the key that gave it: subdir when the
    // folder alone is refused, else the one that named the file.
    struct TargetKeys {
        // Not owned, like nameAt: both point at positions in the parsed document, which must
        // outlive this struct.
        const toml::source_region *subdirAt;
        std::string subdirKey;
        const toml::source_region *nameAt;
        std::string nameKey;
    };

    // Why a path the manifest names (given: as it is written there) is not
    // there, in the system's words; a backslash, which is no separator on
    // every system, gets the way to write it.
    std::string notFound(const fs::path &path, const std::error_code &error,
                         const std::string &given, const char *what = "") const {
        if (error == std::errc::too_many_symbolic_link_levels)
            return path.u8string() + ": symbolic-link loop (" + error.message() + ")";
        // A missing path may come with no error or with no_such_file_or_directory. Both get the
        // same system text, and any other error speaks for itself.
        std::string message = "cannot find " + (what + path.u8string()) + " (" +
                              (error && error != std::errc::no_such_file_or_directory
                                   ? error.message()
                                   : platform::systemErrorText(platform::ERR_FILE_NOT_FOUND)) +
                              ")";
        if (given.find('\\') != std::string::npos)
            message += "; write / between folders, and give the folder it goes to in subdir";
        return message;
    }

    void addFile(Manifest &manifest, const fs::path &source, std::string name, std::string dir,
                 bool overwrite, const toml::source_region &at, const std::string &key,
                 const TargetKeys &target, const std::string &given = {}) const {
        // A row is appended only after the source exists, is a regular file, has a known size, can
        // be opened and has an accepted target. Faults of the source go to at and key, faults of
        // the destination to target.
        std::error_code error;
        const fs::file_status status = fs::status(source, error);
        if (error || !fs::exists(status))
            fail(at, key, notFound(source, error, given));
        if (fs::is_directory(status))
            fail(at, key,
                 source.u8string() + " is a folder; give it as folder = \"" + given + "\"");
        if (!fs::is_regular_file(status))
            fail(at, key, source.u8string() + " is not a regular file");
        const std::uint64_t size = fs::file_size(source, error);
        if (error)
            fail(at, key, "cannot read " + source.u8string() + " (" + error.message() + ")");
        // Unreadable now is unreadable when packing: say so at its line.
        platform::FileHandle handle = platform::INVALID_FILE;
        const std::uint32_t code =
            platform::openFile(platform::fromNativePath(source.u8string()), platform::Access::Read,
                               platform::Share::Read, platform::Disposition::OpenExisting, handle);
        if (code != 0)
            fail(at, key,
                 "cannot read " + source.u8string() + " (" + platform::systemErrorText(code) + ")");
        platform::closeFile(handle);
        ManifestFile file;
        file.source = source;
        file.sourceShown = source.u8string();
        file.name = std::move(name);
        file.subdir = std::move(dir);
        file.overwrite = overwrite;
        file.size = size;
        const std::string problem = entryTargetProblem(file.subdir, file.name);
        if (!problem.empty()) {
            // The folder is tried again with the plain name "X". If that is refused too, subdir is
            // at fault. For subdir "bin" and name "CON", "X" passes, so the key that named the
            // file gets the blame.
            if (!file.subdir.empty() && !entryTargetProblem(file.subdir, "X").empty())
                fail(*target.subdirAt, target.subdirKey, problem);
            fail(*target.nameAt, target.nameKey, problem);
        }
        manifest.files.push_back(std::move(file));
    }

    // A pattern of a folder entry, and whether the walk met a path it matches.
    struct EntryPattern {
        PathPattern pattern;
        // Kept for its line number, which the warning about an unused pattern shows.
        const toml::node *node;
        bool matched = false;
    };

    // What the walk of one folder entry carries along.
    struct Walk {
        std::vector<EntryPattern> excludes;
        std::vector<EntryPattern> includes; // none: every file
        bool topIsOutput = false;           // pack writes into the entry's folder itself
        std::vector<fs::path> above;        // the folders being walked, outermost first
        FolderWalk report;
        std::vector<std::string> ownOutput; // left out as what pack writes
    };

    std::vector<EntryPattern> patterns(const toml::table &entry, const std::string &key) const {
        std::vector<EntryPattern> out;
        const toml::node *node = entry.get(key);
        if (!node)
            return out;
        const std::string shownKey = "files." + key;
        const toml::array *array = node->as_array();
        if (!array)
            fail(node->source(), shownKey,
                 "must be an array of patterns, such as [\"*.bak\", \".git/\"]");
        // leftOutBy reads an empty include list as "every file", so include = [] would do the
        // opposite of what it says. An empty exclude is harmless and passes.
        if (array->empty() && key == "include")
            fail(node->source(), shownKey,
                 "takes nothing from the folder; give a pattern, or leave include out");
        for (const toml::node &element : *array) {
            const auto *value = element.as_string();
            if (!value)
                fail(element.source(), shownKey, "every pattern must be a string");
            const std::string pattern = expand(value->get(), element, shownKey);
            const std::string problem = PathPattern::problemOf(pattern);
            if (!problem.empty())
                fail(element.source(), shownKey, problem);
            out.push_back({PathPattern(pattern), &element, false});
        }
        return out;
    }

    // Why the walk leaves a path out; empty when it takes it. Every pattern
    // is tried, so that each one that matches something counts as used.
    std::string leftOutBy(Walk &walk, const std::string &path, bool folder,
                          const fs::path &real) const {
        // The first exclude that matches gives the reason. The loop still goes on, because matched
        // has to be set on the later ones as well.
        std::string reason;
        for (EntryPattern &exclude : walk.excludes) {
            if (exclude.pattern.matches(path, folder)) {
                exclude.matched = true;
                if (reason.empty())
                    reason = "exclude \"" + exclude.pattern.text() + "\"";
            }
        }
        // Folders count as included whatever the patterns say. With include = ["*.txt"] a
        // sub-folder must still be entered to find the text files in it.
        bool included = walk.includes.empty() || folder;
        for (EntryPattern &include : walk.includes) {
            if (include.pattern.matches(path, folder)) {
                include.matched = true;
                included = true;
            }
        }
        // An exclude wins over an include. Returning here also keeps a path that the manifest
        // leaves out itself from being listed as pack's own output.
        if (!reason.empty())
            return reason;
        std::error_code error;
        // A folder is recognised by identity, so another spelling or a link to the output folder
        // matches too. Files are asked about only when the entry's folder is the output folder,
        // and only directly in it, where path has no "/".
        const bool ownOutput =
            folder ? !output_.folder.empty() && fs::equivalent(real, output_.folder, error)
                   : walk.topIsOutput && path.find('/') == std::string::npos && output_.ownFile &&
                         output_.ownFile(path);
        if (ownOutput) {
            walk.ownOutput.push_back(folder ? path + "/" : path);
            return "written by pack";
        }
        return included ? std::string() : "no include pattern";
    }

    // A pattern that matches path alone: one without "/" would match the
    // name at every level.
    static std::string patternFor(const std::string &path) {
        return path.find('/') == std::string::npos ? "/" + path : path;
    }

    // Files of a folder in byte order of their names, then its sub-folders in
    // the same order, each after the files of its parent. Links are
    // followed; a folder met again below itself is a loop.
    void addFolder(Manifest &manifest, Walk &walk, const fs::path &folder,
                   const std::string &relative, const std::string &dir, bool overwrite,
                   const toml::source_region &at, const std::string &key,
                   const TargetKeys &target) const {
        std::vector<fs::path> files;
        std::vector<fs::path> folders;
        std::error_code error;
        fs::directory_iterator it(folder, error);
        if (error)
            fail(at, key,
                 "cannot read the folder " + folder.u8string() + " (" + error.message() + ")");
        // increment(error) reports a failure instead of throwing. It also ends the loop, so error
        // has to be tested again afterwards.
        for (; it != fs::directory_iterator(); it.increment(error)) {
            std::error_code kind;
            // Follows links, so a link to a folder counts as a folder. A link that leads to
            // nothing is no directory, lands among the files and gets its own message there.
            if (it->is_directory(kind))
                folders.push_back(it->path());
            else
                files.push_back(it->path());
        }
        if (error)
            fail(at, key,
                 "cannot read the folder " + folder.u8string() + " (" + error.message() + ")");
        const auto byName = [](const fs::path &a, const fs::path &b) {
            // The system lists a folder in no fixed order; sorting by UTF-8 bytes makes the rows
            // the same on each run. Capitals come first: "B.txt" stands before "a.txt".
            return a.filename().u8string() < b.filename().u8string();
        };
        std::sort(files.begin(), files.end(), byName);
        std::sort(folders.begin(), folders.end(), byName);
        // Pushed before any sub-folder is entered, so that a link straight back to this folder is
        // found as well. The pop at the end keeps above equal to the current chain of folders.
        walk.above.push_back(folder);
        for (const fs::path &file : files) {
            const std::string shown = file.u8string();
            const std::string path =
                (relative.empty() ? "" : relative + "/") + file.filename().u8string();
            const std::string reason = leftOutBy(walk, path, false, file);
            // Files are reported whether they are taken or not, an empty reason meaning taken.
            // Folders appear in the report only when left out.
            walk.report.items.push_back({path, reason});
            if (!reason.empty())
                continue;
            std::error_code linkError;
            // Tested before addFile so that the message can offer the exclude that helps. A broken
            // link that is already excluded never gets here.
            if (fs::is_symlink(fs::symlink_status(file, linkError)) &&
                !fs::exists(fs::status(file, error))) {
                const std::string way =
                    "; leave it out with exclude = [\"" + patternFor(path) + "\"]";
                if (error == std::errc::too_many_symbolic_link_levels)
                    fail(at, key,
                         "symbolic-link loop at " + shown + " (" + error.message() + ")" + way);
                fail(at, key,
                     "the symbolic link " + shown + " leads to nothing (" +
                         (error ? error.message()
                                : platform::systemErrorText(platform::ERR_FILE_NOT_FOUND)) +
                         ")" + way);
            }
            // A name found on disk has to pass the same rules as one written in the manifest,
            // since other systems allow characters such as ":" in file names.
            addFile(manifest, file, fileName(file.filename().u8string(), at, key + " " + shown),
                    dir, overwrite, at, key, target);
            // Marks the row as coming from a folder entry. checkTargets relies on this being empty
            // for rows given with source.
            manifest.files.back().folderPath = path;
        }
        for (const fs::path &sub : folders) {
            const std::string shown = sub.u8string();
            const std::string path =
                (relative.empty() ? "" : relative + "/") + sub.filename().u8string();
            const std::string reason = leftOutBy(walk, path, true, sub);
            // The folder is not entered, so nothing below it is listed or tried against the
            // patterns. The "/" added shows that the item is a folder.
            if (!reason.empty()) {
                walk.report.items.push_back({path + "/", reason});
                continue;
            }
            std::error_code linkError;
            if (fs::is_symlink(fs::symlink_status(sub, linkError))) {
                // Every folder on the way down is compared, not just the parent: a link "up" in
                // a/b that leads to a would otherwise be walked without end. A link to a folder
                // that is not above is walked like any other.
                for (const fs::path &above : walk.above) {
                    std::error_code same;
                    if (fs::equivalent(sub, above, same))
                        fail(at, key,
                             "symbolic-link loop: " + shown + " leads back to " + above.u8string() +
                                 "; leave it out with exclude = [\"" + patternFor(path) + "\"]");
                }
            }
            const std::string name = fileName(sub.filename().u8string(), at, key + " " + shown);
            // Two spellings go down side by side: path is UTF-8 with "/" for patterns and
            // messages, subDir is Windows-1252 with "\" for the installed target.
            const std::string subDir = dir.empty() ? name : dir + "\\" + name;
            if (subDir.size() > MAX_BLOCK_STRING)
                fail(at, key, shown + ": its subdir would exceed 255 bytes");
            addFolder(manifest, walk, sub, path, subDir, overwrite, at, key, target);
        }
        walk.above.pop_back();
    }

    // Names at most a few of the paths, and how many there are.
    static std::string someOf(const std::vector<std::string> &paths) {
        // Five paths show the first four, then ", ... (5 in all)".
        constexpr std::size_t SHOWN = 4;
        std::string out;
        for (std::size_t i = 0; i < paths.size() && i < SHOWN; ++i)
            out += (i ? ", " : "") + paths[i];
        if (paths.size() > SHOWN)
            out += ", ... (" + std::to_string(paths.size()) + " in all)";
        return out;
    }

    void folderEntry(Manifest &manifest, const toml::table &entry, const std::string &folder,
                     const std::string &dir, bool overwrite) const {
        if (entry.get("name"))
            fail(where(entry, "name"), "files.name", "a folder entry takes its files' names");
        const toml::source_region &at = where(entry, "folder");
        // u8path is needed because a plain string would be read in the ANSI code page on Windows.
        // By the rule of operator /, an absolute folder replaces baseDir_.
        const fs::path path = baseDir_ / fs::u8path(folder);
        std::error_code error;
        const fs::file_status status = fs::status(path, error);
        if (error || !fs::exists(status))
            fail(at, "files.folder", notFound(path, error, folder, "the folder "));
        if (fs::is_regular_file(status))
            fail(at, "files.folder",
                 path.u8string() + " is a file, not a folder; give it as source = \"" + folder +
                     "\"");
        if (!fs::is_directory(status))
            fail(at, "files.folder", path.u8string() + " is not a folder");
        Walk walk;
        walk.excludes = patterns(entry, "exclude");
        walk.includes = patterns(entry, "include");
        walk.report.where = location(at);
        walk.report.folder = path.u8string();
        walk.topIsOutput = !output_.folder.empty() && fs::equivalent(path, output_.folder, error);
        // A folder's own levels become subdir levels: the folder key
        // holds the fault of any of them.
        const TargetKeys target{&at, "files.folder", &at, "files.folder"};
        addFolder(manifest, walk, path, "", dir, overwrite, at, "files.folder", target);
        // Has to follow the walk, which sets matched. A pattern below a left-out folder is never
        // tried and is therefore warned about too.
        for (const auto &[list, key] : {std::pair{&walk.excludes, "files.exclude"},
                                        std::pair{&walk.includes, "files.include"}})
            for (const EntryPattern &pattern : *list)
                if (!pattern.matched)
                    manifest.warnings.push_back(location(pattern.node->source()) + ": " + key +
                                                ": \"" + pattern.pattern.text() +
                                                "\" matches nothing in " + path.u8string());
        if (!walk.ownOutput.empty())
            manifest.notes.push_back(walk.report.where + ": files.folder: leaves out what pack " +
                                     "writes: " + someOf(walk.ownOutput));
        // Moved out last, because the note above still reads the report's position.
        manifest.folderWalks.push_back(std::move(walk.report));
    }

    // Reads one [[files]] entry, which adds one row for source, or one row per file taken for
    // folder; a folder may add none. overwrite and subdir are read before the two ways part, since
    // they apply to both.
    void fileEntry(Manifest &manifest, const toml::table &entry) const {
        checkKeys(entry, FILE_KEYS, std::size(FILE_KEYS), "files.");
        bool hasSource = false;
        bool hasFolder = false;
        const std::string source = text(entry, "source", "files.source", "", &hasSource);
        const std::string folder = text(entry, "folder", "files.folder", "", &hasFolder);
        if (hasSource && hasFolder)
            fail(where(entry, "folder"), "files.folder",
                 "this entry gives source too (line " +
                     std::to_string(where(entry, "source").begin.line) +
                     "); an entry takes either source or folder");
        if (!hasSource && !hasFolder)
            fail(entry.source(), "files", "each entry needs either source or folder");
        bool overwrite = true;
        if (const toml::node *node = entry.get("overwrite")) {
            const auto *flag = node->as_boolean();
            if (!flag)
                fail(node->source(), "files.overwrite", "must be true or false");
            overwrite = flag->get();
        }
        const std::string dir = subdir(text(entry, "subdir", "files.subdir", ""),
                                       where(entry, "subdir"), "files.subdir");
        if (hasFolder) {
            folderEntry(manifest, entry, folder, dir, overwrite);
            return;
        }
        for (const char *key : {"exclude", "include"})
            if (entry.get(key))
                fail(where(entry, key), std::string("files.") + key,
                     "only a folder entry takes patterns");
        const fs::path path = baseDir_ / fs::u8path(source);
        // Said before the name taken from it is refused for its backslash.
        std::error_code error;
        // Where "\" is no separator, "bin\a.exe" is a single file name that does not exist, and
        // notFound explains how to write it. On Windows the same text finds the file and goes on.
        if (source.find('\\') != std::string::npos && !fs::exists(path, error))
            fail(where(entry, "source"), "files.source", notFound(path, error, source));
        bool hasName = false;
        const std::string nameText =
            text(entry, "name", "files.name", path.filename().u8string(), &hasName);
        // The key that supplied the name takes the blame for a bad one: "name" when given, else
        // "source", whose last part was used.
        const std::string nameKey = hasName ? "name" : "source";
        const std::string name = fileName(nameText, where(entry, nameKey), "files." + nameKey);
        // Without a subdir key both halves point at the key of the name. Taking addresses is valid
        // because where() returns references into the parsed document.
        const TargetKeys target{&where(entry, entry.get("subdir") ? "subdir" : nameKey),
                                entry.get("subdir") ? "files.subdir" : "files." + nameKey,
                                &where(entry, nameKey), "files." + nameKey};
        addFile(manifest, path, name, dir, overwrite, where(entry, "source"), "files.source",
                target, source);
    }

    // A built-in language by its tag, or the failure that names the nearest.
    const BuiltinLanguage &knownLanguage(const std::string &tag, const toml::source_region &at,
                                         const std::string &key) const {
        if (const BuiltinLanguage *language = findBuiltinLanguage(tag))
            return *language;
        std::vector<std::string> tags = builtinLanguageTags();
        std::string nearest = nearestWord(tag, tags);
        // Tags are matched exactly, so "pt-br" fails although only its case is wrong. A tag that
        // differs in case alone replaces whatever nearestWord proposed, here with "pt-BR".
        for (const std::string &known : tags)
            if (platform::upperCaseAnsi(known) == platform::upperCaseAnsi(tag))
                nearest = known;
        std::string all;
        for (const std::string &known : tags)
            all += (all.empty() ? "" : ", ") + known;
        fail(at, key,
             "\"" + tag + "\" is not a language pack knows" +
                 (nearest.empty() ? "" : "; did you mean '" + nearest + "'?") + " (known: " + all +
                 ")");
    }

    // The block's language: its texts' defaults, and the set that comes first.
    const BuiltinLanguage &blockLanguage(Manifest &manifest, const toml::table &root) const {
        bool given = false;
        // extraLanguages compares against this field, so the block's language has to be read
        // before the other sets.
        manifest.language = text(root, "language", "language", BLOCK_LANGUAGE_DEFAULT, &given);
        const BuiltinLanguage &language =
            knownLanguage(manifest.language, where(root, "language"), "language");
        if (language.codePage != 1252)
            fail(where(root, "language"), "language",
                 language.englishName + " (\"" + language.tag +
                     "\") is not a Windows-1252 language: the block's texts are Windows-1252, "
                     "so give it in languages and a Windows-1252 language here");
        return language;
    }

    // "languages": the tags of the sets beside the block's, in their order.
    std::vector<const BuiltinLanguage *> extraLanguages(const Manifest &manifest,
                                                        const toml::table &root) const {
        // The pointers lead into the built-in list, which stays in place for the whole run.
        // readLanguageSets can therefore find a language by its address.
        std::vector<const BuiltinLanguage *> out;
        const toml::node *node = root.get("languages");
        if (!node)
            return out;
        const toml::array *tags = node->as_array();
        if (!tags)
            fail(node->source(), "languages", "must be an array of language tags");
        std::set<std::string> seen;
        for (const toml::node &item : *tags) {
            const auto *tag = item.as_string();
            if (!tag)
                fail(item.source(), "languages", "every entry must be a language tag (\"de\")");
            const BuiltinLanguage &language = knownLanguage(tag->get(), item.source(), "languages");
            // Tested before the block's own language is skipped, so that tag is refused as well
            // when it is listed twice.
            if (!seen.insert(language.tag).second)
                fail(item.source(), "languages", "\"" + language.tag + "\" is listed twice");
            // Naming the block's language in languages is allowed but adds no second set for it.
            if (language.tag != manifest.language)
                out.push_back(&language);
        }
        return out;
    }

    // One text of a set beside the block's: any Unicode, up to 255 UTF-16
    // units, as the installer shows them.
    std::string setText(const std::string &utf8, const toml::source_region &at,
                        const std::string &key) const {
        // The conversion serves only to validate and count; the UTF-8 text itself is returned.
        // Characters beyond U+FFFF count as two units.
        std::u16string wide;
        std::string problem;
        if (!utf8ToUtf16(utf8, wide, problem))
            fail(at, key, problem);
        if (wide.size() > MAX_BLOCK_STRING)
            fail(at, key, std::to_string(wide.size()) + " UTF-16 units, at most 255 fit");
        if (utf8.find('\0') != std::string::npos)
            fail(at, key, "holds a zero character");
        return utf8;
    }

    // The sets beside the block's: one per other language, with its built-in
    // texts and the [texts.<tag>] that replace some of them.
    void readLanguageSets(Manifest &manifest, const toml::table &root, const BuiltinLanguage &block,
                          const toml::table &texts) const {
        const std::vector<const BuiltinLanguage *> others = extraLanguages(manifest, root);
        // Known only once readUninstall has run, so that call must come first.
        const bool removal = manifest.uninstall.state == UninstallRecordState::Present;

        std::vector<std::string> keys;
        for (int slot = 0; slot < TEXT_SLOT_COUNT; ++slot)
            keys.push_back(textSlotKey(slot));
        for (int which = 0; which < REMOVAL_TEXT_COUNT; ++which)
            keys.push_back(removalTextKey(which));
        // These pointers lead into the strings of keys, so keys must not grow or change from here
        // on.
        std::vector<const char *> keyNames;
        for (const std::string &key : keys)
            keyNames.push_back(key.c_str());
        // Every [texts.<tag>] names a language of the package.
        for (auto &&[key, node] : texts) {
            // Plain values in [texts] belong to the block's language; read() has already checked
            // their keys.
            if (!node.is_table())
                continue;
            const std::string tag(key.str());
            const std::string shown = "texts." + tag;
            const BuiltinLanguage &language = knownLanguage(tag, key.source(), shown);
            if (language.tag == block.tag)
                fail(key.source(), shown,
                     "\"" + tag + "\" is the block's language; its texts go in [texts] itself");
            if (std::find(others.begin(), others.end(), &language) == others.end())
                fail(key.source(), shown,
                     "\"" + tag + "\" is not in languages; add it there or leave this table out");
            checkKeys(*node.as_table(), keyNames.data(), keyNames.size(), shown + ".");
        }
        for (const BuiltinLanguage *language : others) {
            const std::string prefix = "texts." + language->tag;
            // An empty table stands in for a missing [texts.<tag>], so text() below returns the
            // built-in default for every key without a special case.
            const toml::table noOverrides;
            const toml::table *overrides = texts[language->tag].as_table();
            if (!overrides)
                overrides = &noOverrides;
            ManifestLanguageSet set;
            set.tag = language->tag;
            set.langId = language->langId;
            set.codePage = language->codePage;
            const SetupTexts defaults = defaultTexts(manifest.packageName, *language);
            for (int slot = 0; slot < TEXT_SLOT_COUNT; ++slot) {
                const std::size_t index = static_cast<std::size_t>(slot);
                const std::string key = prefix + "." + textSlotKey(slot);
                bool given = false;
                const std::string value =
                    text(*overrides, textSlotKey(slot), key, defaults[index], &given);
                // A default that grew too long through the package name is the name's fault.
                // setText would blame a key the manifest never gave, so this has to come first.
                if (!given && utf16Length(value) > MAX_BLOCK_STRING)
                    fail(where(root, "name"), "name",
                         "too long for the text " + key +
                             " made from it; shorten the name or give " + key);
                set.texts[index] = setText(value, where(*overrides, textSlotKey(slot)), key);
            }
            // These two are proposed as folders, so each further language is held to the same two
            // checks as the block's texts.
            for (const TextSlot slot : {TEXT_DEFAULT_DIRECTORY, TEXT_DEFAULT_FOLDER}) {
                const std::string &folder = set.texts[slot];
                const std::string problem = slot == TEXT_DEFAULT_DIRECTORY
                                                ? directoryPathProblem(folder)
                                                : programFolderProblem(folder);
                if (!problem.empty())
                    fail(where(*overrides, textSlotKey(slot)), prefix + "." + textSlotKey(slot),
                         "\"" + folder + "\" " + problem);
            }
            for (int which = 0; which < REMOVAL_TEXT_COUNT; ++which) {
                const std::string key = prefix + "." + removalTextKey(which);
                // Without an uninstaller the set's removal texts stay empty. Only a text the
                // manifest really gives is refused.
                if (!removal) {
                    if (overrides->get(removalTextKey(which)))
                        fail(where(*overrides, removalTextKey(which)), key,
                             "the package makes no uninstaller; add [uninstall] or leave it out");
                    continue;
                }
                const std::string value =
                    text(*overrides, removalTextKey(which), key, language->removalTexts[which]);
                set.removalTexts[which] =
                    setText(value, where(*overrides, removalTextKey(which)), key);
            }
            manifest.languageSets.push_back(std::move(set));
        }
    }

    // Returns 0 for text that is not valid UTF-8, which passes the caller's length test and leaves
    // the report to setText.
    static std::size_t utf16Length(const std::string &utf8) {
        std::u16string wide;
        std::string problem;
        return utf8ToUtf16(utf8, wide, problem) ? wide.size() : 0;
    }

    // Without an [uninstall] table the record stays as it was, and its state is not set to
    // Present. An empty table is enough to ask for an uninstaller: every text then comes from a
    // default or from the package's name.
    void readUninstall(Manifest &manifest, const toml::table &root,
                       const BuiltinLanguage &language) const {
        const toml::node *node = root.get("uninstall");
        if (!node)
            return;
        const toml::table *table = node->as_table();
        if (!table)
            fail(node->source(), "uninstall", "must be a table ([uninstall])");
        std::vector<const char *> keys;
        for (int which = 0; which < UNINSTALL_TEXT_COUNT; ++which)
            keys.push_back(uninstallTextKey(which));
        checkKeys(*table, keys.data(), keys.size(), "uninstall.");
        UninstallRecord &record = manifest.uninstall;
        // A text given in the manifest wins, even an empty one. Next comes the built-in removal
        // message of the block's language, and a text that has no such message stays empty for
        // now.
        for (int which = 0; which < UNINSTALL_TEXT_COUNT; ++which) {
            const std::string key = uninstallTextKey(which);
            bool given = false;
            const std::string value = text(*table, key, "uninstall." + key, "", &given);
            if (given) {
                record.texts[which] = blockString(value, where(*table, key), "uninstall." + key);
                continue;
            }
            // removalUninstallText maps a message to its record text, so this searches the mapping
            // backwards for the message that fills which.
            for (int removal = 0; removal < REMOVAL_TEXT_COUNT; ++removal)
                if (removalUninstallText(removal) == which)
                    record.texts[which] = blockString(language.removalTexts[removal],
                                                      where(*table, key), "uninstall." + key);
        }
        // Uses the title as it was converted for the block, so the block's texts must be complete
        // before this method is called.
        if (record.texts[UNINSTALL_DISPLAY_NAME].empty())
            record.texts[UNINSTALL_DISPLAY_NAME] = manifest.texts[TEXT_TITLE];
        std::string &id = record.texts[UNINSTALL_ID];
        // Asks for the key and not for an empty id: id = "" in the manifest goes to
        // uninstallIdProblem and is not replaced by one made from the name.
        if (table->get("id")) {
            const std::string problem = uninstallIdProblem(id);
            if (!problem.empty())
                fail(where(*table, "id"), "uninstall.id",
                     "\"" + windows1252ToUtf8(id) + "\" " + problem);
        } else {
            id = uninstallIdFromName(manifest.packageName);
            if (id.empty())
                fail(where(*table, "id"), "uninstall.id",
                     "the name has no letter or digit to make an id from; give uninstall.id");
        }
        // Still possible after the fallback, when the title is empty too.
        if (record.texts[UNINSTALL_DISPLAY_NAME].empty())
            fail(where(*table, "displayName"), "uninstall.displayName", "must not be empty");
        record.state = UninstallRecordState::Present;
        record.version = UNINSTALL_RECORD_VERSION;
    }

    Manifest read(const toml::table &root) const {
        checkKeys(root, TOP_KEYS, std::size(TOP_KEYS), "");
        Manifest manifest;
        manifest.shownPath = shownPath_;
        bool hasName = false;
        manifest.packageName = text(root, "name", "name", "", &hasName);
        if (!hasName || manifest.packageName.empty())
            fail(where(root, "name"), "name", "the package needs a name");
        // The defaults use the byte order color() returns, with blue in the third byte: 0x00FF0000
        // is pure blue, not red. The gradient runs from blue to black and the title is white.
        manifest.gradientTop = color(root, "gradientTop", 0x00FF0000);
        manifest.gradientBottom = color(root, "gradientBottom", 0x00000000);
        manifest.titleColor = color(root, "titleColor", 0x00FFFFFF);
        manifest.volumeSize = volumeSize(root);
        manifest.hasRelease = releaseDate(root, manifest.releaseDosDateTime);

        const BuiltinLanguage &language = blockLanguage(manifest, root);
        const SetupTexts defaults = defaultTexts(manifest.packageName, language);
        // texts points here when the manifest has no such table. It is used until readLanguageSets
        // below, so it must live as long as this method.
        const toml::table emptyTexts;
        const toml::table *texts = &emptyTexts;
        if (const toml::node *node = root.get("texts")) {
            texts = node->as_table();
            if (!texts)
                fail(node->source(), "texts", "must be a table");
        }
        std::vector<const char *> slotKeys;
        for (int slot = 0; slot < TEXT_SLOT_COUNT; ++slot)
            slotKeys.push_back(textSlotKey(slot));
        // Its tables are the texts of other languages ([texts.pl]).
        checkKeys(*texts, slotKeys.data(), slotKeys.size(), "texts.", true);
        for (int slot = 0; slot < TEXT_SLOT_COUNT; ++slot) {
            const std::string key = textSlotKey(slot);
            const std::size_t index = static_cast<std::size_t>(slot);
            bool given = false;
            const std::string value = text(*texts, key, "texts." + key, defaults[index], &given);
            if (given) {
                manifest.texts[index] = blockString(value, where(*texts, key), "texts." + key);
                continue;
            }
            // A text the manifest leaves out is made from the name: a fault
            // in it is the name's, and texts.KEY is the way around it.
            std::string windows1252;
            std::string problem;
            // Only the length is judged here, and only for text that converts. A character that
            // Windows-1252 lacks is reported by blockString below, against the name.
            if (utf8ToWindows1252(value, windows1252, problem) &&
                windows1252.size() > MAX_BLOCK_STRING)
                fail(where(root, "name"), "name",
                     "too long for the text texts." + key + " made from it (" +
                         std::to_string(windows1252.size()) +
                         " bytes, at most 255 fit); shorten the name or give texts." + key);
            manifest.texts[index] = blockString(value, where(root, "name"), "name");
        }
        // The installer offers these two as folders; setup.exe takes what
        // the user types there, but a package proposes none that leaves
        // its place or that Windows refuses.
        for (const TextSlot slot : {TEXT_DEFAULT_DIRECTORY, TEXT_DEFAULT_FOLDER}) {
            const std::string key = textSlotKey(slot);
            const std::string shown = windows1252ToUtf8(manifest.texts[slot]);
            const std::string problem = slot == TEXT_DEFAULT_DIRECTORY
                                            ? directoryPathProblem(manifest.texts[slot])
                                            : programFolderProblem(manifest.texts[slot]);
            if (problem.empty())
                continue;
            // A given text is at fault itself. Otherwise the name made it, and the message offers
            // both ways out.
            if (texts->get(key))
                fail(where(*texts, key), "texts." + key, "\"" + shown + "\" " + problem);
            fail(where(root, "name"), "name",
                 "makes texts." + key + " \"" + shown + "\", which " + problem +
                     "; change the name or give texts." + key);
        }

        // The order of these two is fixed: the record needs the block's title from above, and the
        // language sets need to know whether there is a record.
        readUninstall(manifest, root, language);
        readLanguageSets(manifest, root, language, *texts);

        const toml::node *files = root.get("files");
        const toml::array *entries = files ? files->as_array() : nullptr;
        if (files && !entries)
            fail(files->source(), "files", "must be an array of tables ([[files]])");
        std::vector<const toml::table *> rowEntries; // the entry of each row
        if (entries) {
            for (const toml::node &node : *entries) {
                const toml::table *entry = node.as_table();
                if (!entry)
                    fail(node.source(), "files", "every entry must be a table ([[files]])");
                fileEntry(manifest, *entry);
                // Gives all rows this entry added its pointer. If two rows exist and the entry
                // adds three, the size goes from 2 to 5 and rows 2 to 4 are filled. An entry that
                // adds none changes nothing.
                rowEntries.resize(manifest.files.size(), entry);
            }
        }
        // Runs after the last entry, since two different entries can supply the same target.
        checkTargets(manifest, root, rowEntries);

        const std::string mainProgram = text(root, "mainProgram", "mainProgram", "");
        if (!mainProgram.empty()) {
            manifest.mainProgram = fileName(mainProgram, where(root, "mainProgram"), "mainProgram");
            // Compared without regard to case, and with the file's name only, so the main program
            // may lie in any subdir. An absent or empty mainProgram skips this search.
            const std::string wanted = platform::upperCaseAnsi(manifest.mainProgram);
            const bool found =
                std::any_of(manifest.files.begin(), manifest.files.end(), [&](const auto &file) {
                    return platform::upperCaseAnsi(file.name) == wanted;
                });
            if (!found)
                fail(where(root, "mainProgram"), "mainProgram",
                     "no file of the package is named \"" + mainProgram + "\"");
        }
        return manifest;
    }

    // Two rows with one target would leave only one of them installed. When
    // a folder entry brought one of them, its exclude is the way out, and
    // the message points there.
    void checkTargets(const Manifest &manifest, const toml::table &root,
                      const std::vector<const toml::table *> &rowEntries) const {
        // The key is the upper-cased target, because Windows sees "Bin\A.txt" and "bin\a.TXT" as
        // one file. The value is the first row that uses it.
        std::map<std::string, std::size_t> seen;
        for (std::size_t row = 0; row < manifest.files.size(); ++row) {
            const ManifestFile &file = manifest.files[row];
            const std::string target = platform::upperCaseAnsi(
                file.subdir.empty() ? file.name : file.subdir + "\\" + file.name);
            const auto [it, added] = seen.emplace(target, row);
            if (added)
                continue;
            const std::size_t earlier = it->second;
            const std::string problem = file.sourceShown + " and " +
                                        manifest.files[earlier].sourceShown +
                                        " would both be installed as " + windows1252ToUtf8(target);
            // Prefers the earlier row as the one to leave out, then the current one, as exclude
            // can remove only a row from a folder entry. If both were given with source, the
            // message points at files as a whole.
            std::size_t leave = earlier;
            if (manifest.files[leave].folderPath.empty())
                leave = row;
            if (manifest.files[leave].folderPath.empty())
                fail(where(root, "files"), "files", problem);
            fail(where(*rowEntries[leave], "folder"), "files.folder",
                 problem + "; leave one out with exclude = [\"" +
                     patternFor(manifest.files[leave].folderPath) + "\"]");
        }
    }

private:
    std::string shownPath_;
    fs::path baseDir_;
    const ManifestDefines &defines_;
    // A copy, because the constructor may trim or clear its folder.
    PackOutput output_;
};

} // namespace

// Returns nullptr for a text that has no built-in removal message. The pointer leads into the
// static language list, so it stays valid and must not be freed.
const char *defaultUninstallText(int text) {
    const BuiltinLanguage &english = *findBuiltinLanguage(BLOCK_LANGUAGE_DEFAULT);
    for (int which = 0; which < REMOVAL_TEXT_COUNT; ++which)
        if (removalUninstallText(which) == text)
            return english.removalTexts[which].c_str();
    return nullptr;
}

// Gives every slot's text with the package's name put in, still in UTF-8 and with no limit on
// length. The callers convert and measure.
SetupTexts defaultTexts(const std::string &packageName, const BuiltinLanguage &language) {
    SetupTexts texts;
    for (int slot = 0; slot < TEXT_SLOT_COUNT; ++slot)
        texts[static_cast<std::size_t>(slot)] = builtinText(language.texts[slot], packageName);
    return texts;
}

SetupTexts defaultTexts(const std::string &packageName) {
    // The result of the lookup is used at once, so BLOCK_LANGUAGE_DEFAULT must always be the tag
    // of a built-in language.
    return defaultTexts(packageName, *findBuiltinLanguage(BLOCK_LANGUAGE_DEFAULT));
}

Manifest parseManifest(std::string_view text, const std::string &shownPath, const fs::path &baseDir,
                       const ManifestDefines &defines, const PackOutput &output) {
    // A syntax error leaves as EPackError in the same "path:line: problem" form as the Reader's
    // faults, so a caller handles one type for both.
    toml::table root;
    try {
        root = toml::parse(text, shownPath);
    } catch (const toml::parse_error &e) {
        std::string message = shownPath;
        if (e.source().begin.line > 0)
            message += ":" + std::to_string(e.source().begin.line);
        throw EPackError(message + ": " + std::string(e.description()));
    }
    // root and the temporary Reader live until read() returns, as the regions and node pointers it
    // uses lead into root.
    return Reader(shownPath, baseDir, defines, output).read(root);
}

Manifest loadManifest(const fs::path &path, const ManifestDefines &defines,
                      const PackOutput &output) {
    const std::string shown = path.u8string();
    platform::FileHandle handle = platform::INVALID_FILE;
    std::uint32_t code =
        platform::openFile(platform::fromNativePath(shown), platform::Access::Read,
                           platform::Share::Read, platform::Disposition::OpenExisting, handle);
    if (code != 0)
        throw EPackError(shown + ": cannot open the manifest (" + platform::systemErrorText(code) +
                         ")");
    std::string text;
    char buffer[16384];
    // Ends on an error or on a read of zero bytes, the end of the file. An empty manifest goes on
    // to the parser and fails later for its missing name.
    for (;;) {
        std::uint32_t got = 0;
        code = platform::readFile(handle, buffer, sizeof buffer, got);
        if (code != 0 || got == 0)
            break;
        text.append(buffer, got);
    }
    // Closed before code is judged, so the handle is also released when reading failed.
    platform::closeFile(handle);
    if (code != 0)
        throw EPackError(shown + ": cannot read the manifest (" + platform::systemErrorText(code) +
                         ")");
    fs::path baseDir = path.parent_path();
    // A bare file name has no parent path; its sources are then taken from the current folder.
    if (baseDir.empty())
        baseDir = ".";
    return parseManifest(text, shown, baseDir, defines, output);
}

} // namespace orvanta
