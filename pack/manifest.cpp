#include "pack/manifest.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

#include <toml++/toml.h>

#include "format/codepage.h"
#include "install/entry_safety.h"
#include "pack/pack_error.h"
#include "pack/setup_block_writer.h"
#include "platform/dos_time.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace orvanta {

namespace {

constexpr const char *TOP_KEYS[] = {"name",       "mainProgram", "volumeSize",
                                    "release",    "gradientTop", "gradientBottom",
                                    "titleColor", "texts",       "files"};
constexpr const char *FILE_KEYS[] = {"source", "folder", "name", "subdir", "overwrite"};
constexpr const char *NOT_IN_FILE_NAMES = "\\/:*?\"<>|";

// True when text, written without quotes, is a TOML date or date-time.
bool isTomlDate(const std::string &text) {
    try {
        const toml::table table = toml::parse("release = " + text);
        const toml::node *node = table.get("release");
        return node && (node->is_date() || node->is_date_time());
    } catch (const toml::parse_error &) {
        return false;
    }
}

class Reader {
public:
    Reader(std::string shownPath, const fs::path &baseDir, const ManifestDefines &defines)
        : shownPath_(std::move(shownPath)), baseDir_(baseDir), defines_(defines) {}

    [[noreturn]] void fail(const toml::source_region &where, const std::string &key,
                           const std::string &problem) const {
        std::string message = shownPath_;
        if (where.begin.line > 0)
            message += ":" + std::to_string(where.begin.line);
        throw EPackError(message + ": " + key + ": " + problem);
    }

    void checkKeys(const toml::table &table, const char *const *allowed, std::size_t count,
                   const std::string &prefix) const {
        for (auto &&[key, node] : table) {
            const std::string name(key.str());
            if (std::find_if(allowed, allowed + count, [&](const char *k) { return name == k; }) ==
                allowed + count)
                fail(key.source(), prefix + name, "unknown key");
        }
    }

    // ${NAME} takes a value given with --define; "$${" stands for "${".
    std::string expand(const std::string &text, const toml::node &node,
                       const std::string &key) const {
        std::string out;
        std::size_t i = 0;
        while (i < text.size()) {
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
        const toml::node *node = table.get(key);
        if (present)
            *present = node != nullptr;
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
        if (out.size() > MAX_BLOCK_STRING)
            fail(where, key,
                 std::to_string(out.size()) + " bytes in Windows-1252, at most 255 fit");
        if (out.find('\0') != std::string::npos)
            fail(where, key, "holds a zero character");
        return out;
    }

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
        return red | (green << 8) | (blue << 16);
    }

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
        for (const VolumePreset &preset : VOLUME_PRESETS)
            names += std::string(names.empty() ? "" : ", ") + "\"" + preset.name + "\"";
        fail(node->source(), "volumeSize", "must be a number of bytes or one of " + names);
    }

    bool releaseDate(const toml::table &table, std::int32_t &dosDateTime) const {
        const toml::node *node = table.get("release");
        if (!node)
            return false;
        toml::date date;
        toml::time time{};
        if (const auto *dateTime = node->as_date_time()) {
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
        if (!platform::dosYearFits(date.year))
            fail(node->source(), "release", "the year must lie between 1980 and 2107");
        // DOS time counts seconds in twos.
        dosDateTime = platform::packDosDateTime(
            {date.year, date.month, date.day, time.hour, time.minute, time.second});
        return true;
    }

    std::string fileName(const std::string &utf8, const toml::source_region &at,
                         const std::string &key) const {
        const std::string name = blockString(utf8, at, key);
        if (name.empty() || name == "." || name == "..")
            fail(at, key, "\"" + utf8 + "\" is not a file name");
        for (const char c : name) {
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
        while (start <= path.size()) {
            std::size_t end = path.find('\\', start);
            if (end == std::string::npos)
                end = path.size();
            out += (out.empty() ? "" : "\\") + fileName(path.substr(start, end - start), at, key);
            start = end + 1;
        }
        if (out.size() > MAX_BLOCK_STRING)
            fail(at, key, "\"" + utf8 + "\" is over 255 bytes in Windows-1252");
        return out;
    }

    // A row's target is the fault of the key that gave it: subdir when the
    // folder alone is refused, else the one that named the file.
    struct TargetKeys {
        const toml::source_region *subdirAt;
        std::string subdirKey;
        const toml::source_region *nameAt;
        std::string nameKey;
    };

    void addFile(Manifest &manifest, const fs::path &source, std::string name, std::string dir,
                 bool overwrite, const toml::source_region &at, const std::string &key,
                 const TargetKeys &target) const {
        std::error_code error;
        const fs::file_status status = fs::status(source, error);
        if (error || !fs::exists(status))
            fail(at, key, "cannot find " + source.u8string());
        if (!fs::is_regular_file(status))
            fail(at, key, source.u8string() + " is not a regular file");
        const std::uint64_t size = fs::file_size(source, error);
        if (error)
            fail(at, key, "cannot read " + source.u8string() + ": " + error.message());
        ManifestFile file;
        file.source = source;
        file.sourceShown = source.u8string();
        file.name = std::move(name);
        file.subdir = std::move(dir);
        file.overwrite = overwrite;
        file.size = size;
        const std::string problem = entryTargetProblem(file.subdir, file.name);
        if (!problem.empty()) {
            if (!file.subdir.empty() && !entryTargetProblem(file.subdir, "X").empty())
                fail(*target.subdirAt, target.subdirKey, problem);
            fail(*target.nameAt, target.nameKey, problem);
        }
        manifest.files.push_back(std::move(file));
    }

    // Files of a folder in byte order of their names, then its sub-folders in
    // the same order, each after the files of its parent.
    void addFolder(Manifest &manifest, const fs::path &folder, const std::string &dir,
                   bool overwrite, const toml::source_region &at, const std::string &key,
                   const TargetKeys &target) const {
        std::vector<fs::path> files;
        std::vector<fs::path> folders;
        std::error_code error;
        fs::directory_iterator it(folder, error);
        if (error)
            fail(at, key, "cannot read the folder " + folder.u8string() + ": " + error.message());
        for (; it != fs::directory_iterator(); it.increment(error)) {
            if (it->is_directory(error))
                folders.push_back(it->path());
            else
                files.push_back(it->path());
        }
        if (error)
            fail(at, key, "cannot read the folder " + folder.u8string() + ": " + error.message());
        const auto byName = [](const fs::path &a, const fs::path &b) {
            return a.filename().u8string() < b.filename().u8string();
        };
        std::sort(files.begin(), files.end(), byName);
        std::sort(folders.begin(), folders.end(), byName);
        for (const fs::path &file : files) {
            const std::string shown = file.u8string();
            addFile(manifest, file, fileName(file.filename().u8string(), at, key + " " + shown),
                    dir, overwrite, at, key, target);
        }
        for (const fs::path &sub : folders) {
            const std::string shown = sub.u8string();
            const std::string name = fileName(sub.filename().u8string(), at, key + " " + shown);
            const std::string subDir = dir.empty() ? name : dir + "\\" + name;
            if (subDir.size() > MAX_BLOCK_STRING)
                fail(at, key, shown + ": its subdir would exceed 255 bytes");
            addFolder(manifest, sub, subDir, overwrite, at, key, target);
        }
    }

    void fileEntry(Manifest &manifest, const toml::table &entry) const {
        checkKeys(entry, FILE_KEYS, std::size(FILE_KEYS), "files.");
        bool hasSource = false;
        bool hasFolder = false;
        const std::string source = text(entry, "source", "files.source", "", &hasSource);
        const std::string folder = text(entry, "folder", "files.folder", "", &hasFolder);
        if (hasSource == hasFolder)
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
            if (entry.get("name"))
                fail(where(entry, "name"), "files.name", "a folder entry takes its files' names");
            const fs::path path = baseDir_ / fs::u8path(folder);
            std::error_code error;
            if (!fs::is_directory(path, error))
                fail(where(entry, "folder"), "files.folder",
                     "cannot find the folder " + path.u8string());
            // A folder's own levels become subdir levels: the folder key
            // holds the fault of any of them.
            const TargetKeys target{&where(entry, "folder"), "files.folder",
                                    &where(entry, "folder"), "files.folder"};
            addFolder(manifest, path, dir, overwrite, where(entry, "folder"), "files.folder",
                      target);
            return;
        }
        const fs::path path = baseDir_ / fs::u8path(source);
        bool hasName = false;
        const std::string nameText =
            text(entry, "name", "files.name", path.filename().u8string(), &hasName);
        const std::string nameKey = hasName ? "name" : "source";
        const std::string name = fileName(nameText, where(entry, nameKey), "files." + nameKey);
        const TargetKeys target{&where(entry, entry.get("subdir") ? "subdir" : nameKey),
                                entry.get("subdir") ? "files.subdir" : "files." + nameKey,
                                &where(entry, nameKey), "files." + nameKey};
        addFile(manifest, path, name, dir, overwrite, where(entry, "source"), "files.source",
                target);
    }

    Manifest read(const toml::table &root) const {
        checkKeys(root, TOP_KEYS, std::size(TOP_KEYS), "");
        Manifest manifest;
        manifest.shownPath = shownPath_;
        bool hasName = false;
        manifest.packageName = text(root, "name", "name", "", &hasName);
        if (!hasName || manifest.packageName.empty())
            fail(where(root, "name"), "name", "the package needs a name");
        manifest.gradientTop = color(root, "gradientTop", 0x00FF0000);
        manifest.gradientBottom = color(root, "gradientBottom", 0x00000000);
        manifest.titleColor = color(root, "titleColor", 0x00FFFFFF);
        manifest.volumeSize = volumeSize(root);
        manifest.hasRelease = releaseDate(root, manifest.releaseDosDateTime);

        const SetupTexts defaults = defaultTexts(manifest.packageName);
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
        checkKeys(*texts, slotKeys.data(), slotKeys.size(), "texts.");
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
            if (utf8ToWindows1252(value, windows1252, problem) &&
                windows1252.size() > MAX_BLOCK_STRING)
                fail(where(root, "name"), "name",
                     "too long for the text texts." + key + " made from it (" +
                         std::to_string(windows1252.size()) +
                         " bytes, at most 255 fit); shorten the name or give texts." + key);
            manifest.texts[index] = blockString(value, where(root, "name"), "name");
        }

        const toml::node *files = root.get("files");
        const toml::array *entries = files ? files->as_array() : nullptr;
        if (files && !entries)
            fail(files->source(), "files", "must be an array of tables ([[files]])");
        if (entries) {
            for (const toml::node &node : *entries) {
                const toml::table *entry = node.as_table();
                if (!entry)
                    fail(node.source(), "files", "every entry must be a table ([[files]])");
                fileEntry(manifest, *entry);
            }
        }
        checkTargets(manifest, root);

        const std::string mainProgram = text(root, "mainProgram", "mainProgram", "");
        if (!mainProgram.empty()) {
            manifest.mainProgram = fileName(mainProgram, where(root, "mainProgram"), "mainProgram");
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

    // Two rows with one target would leave only one of them installed.
    void checkTargets(const Manifest &manifest, const toml::table &root) const {
        std::map<std::string, const ManifestFile *> seen;
        for (const ManifestFile &file : manifest.files) {
            const std::string target = platform::upperCaseAnsi(
                file.subdir.empty() ? file.name : file.subdir + "\\" + file.name);
            const auto [it, added] = seen.emplace(target, &file);
            if (!added)
                fail(where(root, "files"), "files",
                     file.sourceShown + " and " + it->second->sourceShown +
                         " would both be installed as " + windows1252ToUtf8(target));
        }
    }

private:
    std::string shownPath_;
    fs::path baseDir_;
    const ManifestDefines &defines_;
};

} // namespace

SetupTexts defaultTexts(const std::string &packageName) {
    return SetupTexts{
        packageName,
        packageName + " Setup",
        "C:\\" + packageName,
        packageName,
        "OK",
        "Cancel",
        "Yes",
        "No",
        "Please enter the drive and directory where you would like this program to be "
        "installed. To accept the default drive and directory, simply press Enter.",
        "Do you wish to create a program folder?",
        "Do you want to run",
        "Please insert disk #",
        "That's not the correct disk, try again.",
        "The installation has terminated.",
        "Do you really want to cancel the installation?",
        "Setup",
        "Extracting Files...",
    };
}

Manifest parseManifest(std::string_view text, const std::string &shownPath, const fs::path &baseDir,
                       const ManifestDefines &defines) {
    toml::table root;
    try {
        root = toml::parse(text, shownPath);
    } catch (const toml::parse_error &e) {
        std::string message = shownPath;
        if (e.source().begin.line > 0)
            message += ":" + std::to_string(e.source().begin.line);
        throw EPackError(message + ": " + std::string(e.description()));
    }
    return Reader(shownPath, baseDir, defines).read(root);
}

Manifest loadManifest(const fs::path &path, const ManifestDefines &defines) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw EPackError(path.u8string() + ": cannot open the manifest");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw EPackError(path.u8string() + ": cannot read the manifest");
    fs::path baseDir = path.parent_path();
    if (baseDir.empty())
        baseDir = ".";
    return parseManifest(text, path.u8string(), baseDir, defines);
}

} // namespace orvanta
