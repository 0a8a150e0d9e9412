#pragma once
// Packages made by the packer at test time, held in memory so that tests can
// damage them byte by byte, and written back out as SETUP.EXE and volumes.

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "format/setup_data.h"
#include "pack/manifest.h"
#include "pack/package_writer.h"
#include "pack/setup_block_writer.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "test_support.h"

namespace orvanta::test {

using Bytes = std::vector<std::uint8_t>;

// Words and stray bytes from a fixed seed: content that codes into matches
// and literals alike, at about half its size.
inline Bytes mixedContent(std::size_t size, std::uint32_t seed) {
    static const char *const words[] = {"setup ",   "volume ", "disk ", "\r\n",
                                        "install ", "the ",    "of ",   "0123456789"};
    Bytes out;
    out.reserve(size);
    std::uint32_t x = seed * 2654435761u + 1;
    while (out.size() < size) {
        x = x * 1664525u + 1013904223u;
        if ((x >> 29) % 3 == 0) {
            out.push_back(static_cast<std::uint8_t>(x >> 11));
            continue;
        }
        for (const char *w = words[(x >> 8) % 8]; *w != 0 && out.size() < size; ++w)
            out.push_back(static_cast<std::uint8_t>(*w));
    }
    return out;
}

struct PackageFile {
    std::string subdir;
    std::string name;
    std::size_t size;
};

struct PackageImage {
    Bytes stub;
    Bytes record;                              // integrity record and footer; may be empty
    std::uint32_t blockAt = 0;                 // the trailer's value: stub, padding, record
    SetupBlock block;                          // as the packer wrote it
    Bytes setup;                               // SETUP.EXE
    std::vector<std::optional<Bytes>> volumes; // DISK1.CMP ...; nullopt: left out
    // The installed files by their path below the target ("DOCS/README.TXT").
    std::map<std::string, Bytes> files;

    std::uint32_t blockOffset() const { return blockAt; }

    // SETUP.EXE afresh from a changed block.
    void rewrite(const SetupBlock &changed) {
        block = changed;
        setup.resize(blockAt);
        const Bytes tail = packageTail(changed, blockOffset());
        setup.insert(setup.end(), tail.begin(), tail.end());
    }

    // Writes SETUP.EXE and the volumes into folder (installer path form).
    void writeTo(const std::string &folder) const {
        if (!ensureDirectory(folder))
            throw std::runtime_error("cannot create " + folder);
        writeWholeFile(joinPath(folder, "SETUP.EXE"), setup);
        for (std::size_t i = 0; i < volumes.size(); ++i)
            if (volumes[i])
                writeWholeFile(joinPath(folder, volumeFileName(static_cast<std::uint32_t>(i + 1))),
                               *volumes[i]);
    }
};

// Positions of the fields of a well-formed block inside SETUP.EXE.
struct BlockLayout {
    struct Row {
        std::size_t subdir, name, offset, size, flag, end;
    };
    std::size_t start = 0;
    std::size_t totalSize = 0;
    std::size_t volumeCount = 0;
    std::vector<std::size_t> texts; // [0] mainProgram, [1 + slot] text slot
    std::vector<Row> rows;
    std::size_t trailer = 0;

    explicit BlockLayout(const PackageImage &image) {
        start = image.blockOffset();
        totalSize = start + 12;
        volumeCount = start + 16;
        std::size_t at = start + 20;
        texts.push_back(at);
        at += 1 + image.block.mainProgram.size();
        for (const std::string &text : image.block.texts) {
            texts.push_back(at);
            at += 1 + text.size();
        }
        for (const BlockRow &row : image.block.rows) {
            Row r{};
            r.subdir = at;
            r.name = r.subdir + 1 + row.subdir.size();
            r.offset = r.name + 1 + row.name.size();
            r.size = r.offset + 4;
            r.flag = r.size + 4;
            r.end = r.flag + 1;
            rows.push_back(r);
            at = r.end;
        }
        trailer = at;
    }
};

inline void putU32(Bytes &bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes.at(at + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(value >> (8 * i));
}

// root joined with a path given with "/" ("DOCS/README.TXT"), in the
// installer's form.
inline std::string pathBelow(const std::string &root, const std::string &relative) {
    std::string path = root + "\\";
    for (const char c : relative)
        path += c == '/' ? '\\' : c;
    return path;
}

inline std::string withSlashes(std::string path) {
    for (char &c : path)
        if (c == '\\')
            c = '/';
    return path;
}

// Packs files (content from mixedContent) with the given volume size through
// the packer, in a scratch folder, and reads the result back. Without
// integrity, the package has the layout of packages before the integrity
// record.
inline PackageImage makePackage(const std::vector<PackageFile> &files, std::uint64_t volumeSize,
                                const std::string &mainProgram = "", bool integrity = false) {
    TempDir work;
    PackageImage image;
    image.stub = stubImage();
    const std::string stubPath = work.file("stub.exe");
    writeWholeFile(stubPath, image.stub);

    Manifest manifest;
    manifest.shownPath = "test.toml";
    manifest.packageName = "Hostile";
    manifest.texts = defaultTexts("Hostile");
    manifest.mainProgram = mainProgram;
    manifest.volumeSize = volumeSize;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const Bytes content = mixedContent(files[i].size, static_cast<std::uint32_t>(i + 1));
        const std::string source = work.file("src" + std::to_string(i));
        writeWholeFile(source, content);
        ManifestFile file;
        file.source = std::filesystem::path(platform::toNativePath(source));
        file.sourceShown = source;
        file.subdir = files[i].subdir;
        file.name = files[i].name;
        file.size = content.size();
        manifest.files.push_back(file);
        const std::string target =
            files[i].subdir.empty() ? files[i].name : files[i].subdir + "\\" + files[i].name;
        image.files[withSlashes(target)] = content;
    }
    PackOptions options;
    options.outputDir = work.file("out");
    options.stubPath = stubPath;
    options.integrityRecord = integrity;
    const PackResult packed = writePackage(manifest, options);

    image.setup = readWholeFile(packed.setupPath);
    const std::size_t trailer = image.setup.size() - 4;
    for (int i = 3; i >= 0; --i)
        image.blockAt = image.blockAt << 8 | image.setup[trailer + static_cast<std::size_t>(i)];
    // The integrity record alone: its footer, right before the block, gives
    // its length.
    std::size_t recordSize = 0;
    if (integrity)
        for (int i = 3; i >= 0; --i)
            recordSize =
                recordSize << 8 | image.setup[image.blockAt - 12 + static_cast<std::size_t>(i)];
    if (integrity)
        recordSize += INTEGRITY_FOOTER_SIZE;
    image.record.assign(image.setup.begin() +
                            static_cast<std::ptrdiff_t>(image.blockAt - recordSize),
                        image.setup.begin() + static_cast<std::ptrdiff_t>(image.blockAt));
    for (const std::string &volume : packed.volumePaths)
        image.volumes.emplace_back(readWholeFile(volume));

    SetupData data;
    if (loadSetupDataFrom(packed.setupPath, data) != 0)
        throw std::runtime_error("the packer's SETUP.EXE does not load");
    image.block.gradientTop = data.gradientTop;
    image.block.gradientBottom = data.gradientBottom;
    image.block.titleColor = data.titleColor;
    image.block.totalSize = data.totalSize;
    image.block.volumeCount = data.volumeCount;
    image.block.mainProgram = data.mainProgram;
    image.block.texts = data.texts;
    for (const LibRec *row = data.fileTable.get(); row; row = row->next.get())
        image.block.rows.insert(
            image.block.rows.begin(),
            BlockRow{row->subdir, row->name, row->offset, row->size, row->overwrite});
    return image;
}

} // namespace orvanta::test
