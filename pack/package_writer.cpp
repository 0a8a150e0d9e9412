#include "pack/package_writer.h"

#include <fstream>
#include <memory>

#include "core/crc32.h"
#include "core/integrity_record.h"
#include "core/paths.h"
#include "core/pe_image.h"
#include "pack/entry_safety.h"
#include "pack/lzhuf_encoder.h"
#include "pack/pack_error.h"
#include "pack/package_check.h"
#include "pack/package_date.h"
#include "platform/platform.h"

namespace orvanta {

namespace {

constexpr std::size_t READ_CHUNK = 64 * 1024;
constexpr const char *TEMPORARY_SUFFIX = ".orvanta-part";

// An output under a temporary name beside its final one; removed unless
// committed.
class OutputFile {
public:
    explicit OutputFile(std::string finalPath)
        : finalPath_(std::move(finalPath)), temporaryPath_(finalPath_ + TEMPORARY_SUFFIX) {
        const std::uint32_t code =
            platform::openFile(temporaryPath_, platform::Access::Write, platform::Share::None,
                               platform::Disposition::CreateAlways, handle_);
        if (code != 0)
            throw EPackError(shown(temporaryPath_) + ": cannot create (" + systemErrorText(code) +
                             ")");
    }
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    ~OutputFile() {
        close();
        if (!renamed_)
            platform::deleteFile(temporaryPath_);
    }

    void write(const std::uint8_t *data, std::size_t size) {
        while (size > 0) {
            const std::uint32_t piece =
                static_cast<std::uint32_t>(std::min<std::size_t>(size, 1u << 30));
            std::uint32_t actual = 0;
            const std::uint32_t code = platform::writeFile(handle_, data, piece, actual);
            if (code != 0 || actual != piece)
                throw EPackError(shown(finalPath_) + ": cannot write (" +
                                 (code ? systemErrorText(code) : std::string("disk full?")) + ")");
            data += piece;
            size -= piece;
            written_ += piece;
        }
    }

    void setDate(std::int32_t dosDateTime) {
        const std::uint32_t code = platform::setFileDosDateTime(handle_, dosDateTime);
        if (code != 0)
            throw EPackError(shown(finalPath_) + ": cannot set the release date (" +
                             systemErrorText(code) + ")");
    }

    void finishWriting() {
        const std::uint32_t code = close();
        if (code != 0)
            throw EPackError(shown(finalPath_) + ": cannot write (" + systemErrorText(code) + ")");
    }

    // Dates the closed file again, after something else has rewritten it.
    void setDateAgain(std::int32_t dosDateTime) {
        const std::uint32_t code =
            platform::openFile(temporaryPath_, platform::Access::Write, platform::Share::None,
                               platform::Disposition::OpenExisting, handle_);
        if (code != 0) {
            handle_ = platform::INVALID_FILE;
            throw EPackError(shown(finalPath_) + ": cannot set the release date (" +
                             systemErrorText(code) + ")");
        }
        setDate(dosDateTime);
        finishWriting();
    }

    void commit() {
        const std::uint32_t code = platform::moveFile(temporaryPath_, finalPath_, true);
        if (code != 0)
            throw EPackError(shown(finalPath_) + ": cannot put in place (" + systemErrorText(code) +
                             ")");
        renamed_ = true;
    }

    std::uint64_t written() const { return written_; }
    const std::string &path() const { return finalPath_; }
    const std::string &temporaryPath() const { return temporaryPath_; }

    static std::string shown(const std::string &path) { return platform::toNativePath(path); }

private:
    std::uint32_t close() {
        if (handle_ == platform::INVALID_FILE)
            return 0;
        const std::uint32_t code = platform::closeFile(handle_);
        handle_ = platform::INVALID_FILE;
        return code;
    }

    std::string finalPath_;
    std::string temporaryPath_;
    platform::FileHandle handle_ = platform::INVALID_FILE;
    std::uint64_t written_ = 0;
    bool renamed_ = false;
};

// Cuts the compressed stream into volumes; a volume is opened only when a
// byte is there for it, so no empty volume follows a stream that fills the
// last one exactly.
class VolumeSplitter {
public:
    VolumeSplitter(std::string outputDir, std::uint64_t volumeSize)
        : outputDir_(std::move(outputDir)), volumeSize_(volumeSize) {}

    void write(const std::uint8_t *data, std::size_t size) {
        while (size > 0) {
            if (volumes_.empty() || (volumeSize_ != 0 && volumes_.back()->written() == volumeSize_))
                openNext();
            std::size_t piece = size;
            if (volumeSize_ != 0)
                piece = static_cast<std::size_t>(
                    std::min<std::uint64_t>(piece, volumeSize_ - volumes_.back()->written()));
            volumes_.back()->write(data, piece);
            hashes_.back()->update(data, piece);
            data += piece;
            size -= piece;
            total_ += piece;
        }
    }

    // The installer opens DISK1.CMP even for an empty stream.
    void finish(std::int32_t dosDateTime) {
        if (volumes_.empty())
            openNext();
        for (auto &volume : volumes_) {
            volume->setDate(dosDateTime);
            volume->finishWriting();
        }
    }

    std::vector<std::unique_ptr<OutputFile>> &volumes() { return volumes_; }
    std::uint64_t total() const { return total_; }

    // Each volume's length and SHA-256, taken from the bytes as they were
    // written; after finish.
    std::vector<VolumeDigest> digests() {
        std::vector<VolumeDigest> result(volumes_.size());
        for (std::size_t i = 0; i < volumes_.size(); ++i) {
            result[i].length = static_cast<std::uint32_t>(volumes_[i]->written());
            if (!hashes_[i]->finish(result[i].sha256))
                throw EPackError(OutputFile::shown(volumes_[i]->path()) +
                                 ": cannot compute its SHA-256");
        }
        return result;
    }

private:
    void openNext() {
        const std::uint32_t number = static_cast<std::uint32_t>(volumes_.size()) + 1;
        if (number > MAX_VOLUMES)
            throw EPackError("volumeSize: the compressed stream needs more than " +
                             std::to_string(MAX_VOLUMES) + " volumes of " +
                             std::to_string(volumeSize_) + " bytes; choose a larger volume size");
        volumes_.push_back(
            std::make_unique<OutputFile>(joinPath(outputDir_, volumeFileName(number))));
        hashes_.push_back(std::make_unique<platform::Sha256>());
    }

    std::string outputDir_;
    std::uint64_t volumeSize_;
    std::vector<std::unique_ptr<OutputFile>> volumes_;
    std::vector<std::unique_ptr<platform::Sha256>> hashes_;
    std::uint64_t total_ = 0;
};

std::uint64_t packageSize(const Manifest &manifest) {
    std::uint64_t total = 0;
    for (const ManifestFile &file : manifest.files) {
        total += file.size;
        if (total > MAX_PACKAGE_SIZE)
            throw EPackError(manifest.shownPath + ": the files from " + file.sourceShown +
                             " on add up to more than " + std::to_string(MAX_PACKAGE_SIZE) +
                             " bytes, the most a package can hold");
    }
    return total;
}

// The package's size, once everything the block cannot hold has failed:
// before anything is written.
std::uint64_t checkPackable(const Manifest &manifest) {
    const std::uint64_t total = packageSize(manifest);
    serializeSetupBlock(setupBlockFor(manifest, 1));
    for (const ManifestFile &file : manifest.files) {
        const std::string problem = entryTargetProblem(file.subdir, file.name);
        if (!problem.empty())
            throw EPackError(file.sourceShown + ": " + problem);
    }
    return total;
}

// A stub must be a Windows program with nothing appended yet: a package
// made from another package would carry two blocks, and its installer would
// show the first one's image with the second one's data.
void checkStub(const std::string &stubPath) {
    platform::FileHandle handle = platform::INVALID_FILE;
    const std::uint32_t code =
        platform::openFile(stubPath, platform::Access::Read, platform::Share::Read,
                           platform::Disposition::OpenExisting, handle);
    if (code != 0)
        throw EPackError(OutputFile::shown(stubPath) + ": cannot open the installer stub (" +
                         systemErrorText(code) + ")");
    std::uint64_t size = 0;
    PeLayout layout;
    if (platform::fileSize(handle, size) == 0) {
        PeFileSource source(handle);
        layout = readPeLayout(source, size);
    }
    platform::closeFile(handle);
    if (!layout.isPe)
        throw EPackError(OutputFile::shown(stubPath) +
                         ": the installer stub is not a Windows program (PE executable)");
    if (packageAbsence(layout, packageEnd(layout, size)).empty())
        throw EPackError(OutputFile::shown(stubPath) +
                         ": already holds a package; pass the bare setup.exe");
}

void copyStub(const std::string &stubPath, OutputFile &setup, std::uint32_t &stubLength) {
    platform::FileHandle handle = platform::INVALID_FILE;
    std::uint32_t code = platform::openFile(stubPath, platform::Access::Read, platform::Share::Read,
                                            platform::Disposition::OpenExisting, handle);
    if (code != 0)
        throw EPackError(OutputFile::shown(stubPath) + ": cannot open the installer stub (" +
                         systemErrorText(code) + ")");
    std::vector<std::uint8_t> buffer(READ_CHUNK);
    std::uint64_t length = 0;
    for (;;) {
        std::uint32_t actual = 0;
        code = platform::readFile(handle, buffer.data(), static_cast<std::uint32_t>(buffer.size()),
                                  actual);
        if (code != 0 || actual == 0)
            break;
        setup.write(buffer.data(), actual);
        length += actual;
    }
    platform::closeFile(handle);
    if (code != 0)
        throw EPackError(OutputFile::shown(stubPath) + ": cannot read the installer stub (" +
                         systemErrorText(code) + ")");
    if (length == 0)
        throw EPackError(OutputFile::shown(stubPath) + ": the installer stub is empty");
    // The installer seeks to the block with a signed 32-bit offset.
    if (length > 0x7FFFFFFFu - 0x10000u)
        throw EPackError(OutputFile::shown(stubPath) + ": the installer stub is too large");
    stubLength = static_cast<std::uint32_t>(length);
}

// Streams the package's files through the encoder in manifest order and
// finishes the stream. crcs, when given, receives each file's CRC-32.
void encodeFiles(const Manifest &manifest, std::uint64_t total, const PackProgress &progress,
                 LzhufEncoder &encoder, std::vector<std::uint32_t> *crcs = nullptr) {
    std::vector<char> buffer(READ_CHUNK);
    std::uint64_t done = 0;
    if (progress)
        progress(0, total);
    for (const ManifestFile &file : manifest.files) {
        std::ifstream in(file.source, std::ios::binary);
        if (!in)
            throw EPackError(file.sourceShown + ": cannot open");
        std::uint64_t read = 0;
        std::uint32_t crc = 0;
        while (in) {
            in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            const std::size_t got = static_cast<std::size_t>(in.gcount());
            if (got == 0)
                break;
            read += got;
            if (read > file.size)
                break;
            encoder.write(reinterpret_cast<const std::uint8_t *>(buffer.data()), got);
            if (crcs)
                crc = crc32Update(crc, buffer.data(), got);
            done += got;
            if (progress)
                progress(done, total);
        }
        if (in.bad())
            throw EPackError(file.sourceShown + ": cannot read");
        if (read != file.size)
            throw EPackError(file.sourceShown + ": changed size while being packed (" +
                             std::to_string(file.size) + " bytes before, " + std::to_string(read) +
                             (read > file.size ? " or more" : "") + " now)");
        if (crcs)
            crcs->push_back(crc);
    }
    encoder.finish();
}

} // namespace

std::string volumeFileName(std::uint32_t number) {
    return "DISK" + std::to_string(number) + ".CMP";
}

SetupBlock setupBlockFor(const Manifest &manifest, std::uint32_t volumeCount) {
    SetupBlock block;
    block.gradientTop = manifest.gradientTop;
    block.gradientBottom = manifest.gradientBottom;
    block.titleColor = manifest.titleColor;
    block.totalSize = static_cast<std::uint32_t>(packageSize(manifest));
    block.volumeCount = volumeCount;
    block.mainProgram = manifest.mainProgram;
    block.texts = manifest.texts;
    std::uint32_t offset = 0;
    for (const ManifestFile &file : manifest.files) {
        BlockRow row;
        row.subdir = file.subdir;
        row.name = file.name;
        row.offset = offset;
        row.size = static_cast<std::uint32_t>(file.size);
        row.overwrite = file.overwrite;
        offset += row.size;
        block.rows.push_back(std::move(row));
    }
    return block;
}

PackResult writePackage(const Manifest &manifest, const PackOptions &options) {
    const std::uint64_t total = checkPackable(manifest);
    const std::int32_t date = packageDate(manifest, options.sourceDateEpoch);
    if (!ensureDirectory(options.outputDir))
        throw EPackError(OutputFile::shown(options.outputDir) + ": cannot create the folder");
    checkStub(options.stubPath);
    PackResult result;
    result.setupPath = joinPath(options.outputDir, "SETUP.EXE");
    OutputFile setup(result.setupPath);
    std::uint32_t stubLength = 0;
    copyStub(options.stubPath, setup, stubLength);

    VolumeSplitter volumes(options.outputDir, manifest.volumeSize);
    LzhufEncoder encoder(
        [&volumes](const std::uint8_t *data, std::size_t size) { volumes.write(data, size); });
    std::vector<std::uint32_t> crcs;
    encodeFiles(manifest, total, options.progress, encoder,
                options.integrityRecord ? &crcs : nullptr);
    // One date for every output, so that a package is the same from the same
    // inputs and its volumes do not look older or newer than SETUP.EXE.
    volumes.finish(date);

    result.totalSize = static_cast<std::uint32_t>(total);
    result.volumeCount = static_cast<std::uint32_t>(volumes.volumes().size());
    result.compressedSize = volumes.total();
    // The record goes right before the block, which the trailer then points
    // behind it.
    std::vector<std::uint8_t> record;
    if (options.integrityRecord) {
        IntegrityRecord content;
        content.volumes = volumes.digests();
        content.rowCrcs = std::move(crcs);
        record = encodeIntegrityRecord(content);
    }
    result.recordSize = record.size();
    // Zero padding behind the stub makes the whole file a multiple of 8 bytes
    // long, so that a signer appends its table right behind the trailer.
    const SetupBlock block = setupBlockFor(manifest, result.volumeCount);
    const std::uint32_t padding =
        padForSigning(stubLength, record.size() + serializeSetupBlock(block).size() + 4);
    const std::vector<std::uint8_t> zeros(padding, 0);
    setup.write(zeros.data(), zeros.size());
    setup.write(record.data(), record.size());
    const std::vector<std::uint8_t> tail =
        packageTail(block, stubLength + padding + static_cast<std::uint32_t>(record.size()));
    setup.write(tail.data(), tail.size());
    setup.setDate(date);
    setup.finishWriting();
    if (options.finishSetup) {
        options.finishSetup(setup.temporaryPath());
        SetupData check;
        if (const PackageProblem problem = loadPackageBlock(setup.temporaryPath(), check))
            throw EPackError(OutputFile::shown(result.setupPath) +
                             ": no longer holds the package after the sign command (" +
                             problem.problem + ")");
        // The installer dates the installed files with SETUP.EXE's own date.
        setup.setDateAgain(date);
    }

    for (auto &volume : volumes.volumes()) {
        volume->commit();
        result.volumePaths.push_back(volume->path());
    }
    setup.commit();
    // Volumes beyond the count, left by an earlier package, would only mislead.
    for (std::uint32_t number = result.volumeCount + 1; number <= MAX_VOLUMES; ++number) {
        const std::string stale = joinPath(options.outputDir, volumeFileName(number));
        if (fileExists(stale))
            platform::deleteFile(stale);
    }
    return result;
}

PackResult measurePackage(const Manifest &manifest, const PackProgress &progress) {
    const std::uint64_t total = checkPackable(manifest);
    std::uint64_t compressed = 0;
    LzhufEncoder encoder(
        [&compressed](const std::uint8_t *, std::size_t size) { compressed += size; });
    encodeFiles(manifest, total, progress, encoder);
    PackResult result;
    result.totalSize = static_cast<std::uint32_t>(total);
    result.compressedSize = compressed;
    result.volumeCount = volumesFor(compressed, manifest.volumeSize);
    return result;
}

std::uint32_t volumesFor(std::uint64_t compressedSize, std::uint64_t volumeSize) {
    if (volumeSize == 0 || compressedSize == 0)
        return 1;
    const std::uint64_t count = (compressedSize + volumeSize - 1) / volumeSize;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(count, 0xFFFFFFFFu));
}

} // namespace orvanta
