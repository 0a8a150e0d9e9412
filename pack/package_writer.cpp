/*
 * Builds a package on disk, or only measures how large it would be. A write first checks the
 * manifest and the stub, then copies the stub into a temporary setup file and streams the files
 * through the encoder into a splitter that cuts volumes. The volume count and the digests are
 * known only after the stream is finished, so the records, the block and the trailer follow the
 * stub last. Outputs stay under temporary names until everything has succeeded, and the setup file
 * takes its final name after the volumes. Measuring runs the same checks and the same encoder, but
 * only counts the bytes that come out.
 */
#include "pack/package_writer.h"

#include <fstream>
#include <memory>

#include "codec/lzhuf_encoder.h"
#include "format/codepage.h"
#include "format/crc32.h"
#include "format/integrity_record.h"
#include "format/language_record.h"
#include "format/pe_image.h"
#include "format/uninstall_record.h"
#include "install/entry_safety.h"
#include "pack/builtin_languages.h"
#include "pack/pack_error.h"
#include "pack/package_date.h"
#include "package/block_stop_words.h"
#include "platform/hash.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "platform/temporary_file.h"

namespace orvanta {

namespace {

constexpr std::size_t READ_CHUNK = 64 * 1024;
// An output under a temporary name beside its final one; removed unless
// committed.
class OutputFile {
public:
    explicit OutputFile(std::string finalPath) : finalPath_(std::move(finalPath)) {
        const std::uint32_t code = temporary_.create(finalPath_);
        if (code != 0)
            throw EPackError(shown(finalPath_) + ": cannot create (" +
                             platform::systemErrorText(code) + ")");
    }
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // Counts bytes only once they are written; VolumeSplitter reads that count to know how much
    // room the volume has left.
    void write(const std::uint8_t *data, std::size_t size) {
        if (const std::uint32_t code = temporary_.write(data, size))
            throw EPackError(shown(finalPath_) + ": cannot write (" +
                             platform::systemErrorText(code) + ")");
        written_ += size;
    }

    // Works on the open handle, so it must come before finishWriting, which closes it.
    void setDate(std::int32_t dosDateTime) {
        const std::uint32_t code = platform::setFileDosDateTime(temporary_.handle(), dosDateTime);
        if (code != 0)
            throw EPackError(shown(finalPath_) + ": cannot set the release date (" +
                             platform::systemErrorText(code) + ")");
    }

    // A failed close is reported as a failed write, since the system may report lost data only
    // then. The file keeps its temporary name until commit.
    void finishWriting() {
        const std::uint32_t code = temporary_.close();
        if (code != 0)
            throw EPackError(shown(finalPath_) + ": cannot write (" +
                             platform::systemErrorText(code) + ")");
    }

    // Dates the closed file again, after something else has rewritten it.
    void setDateAgain(std::int32_t dosDateTime) {
        platform::FileHandle handle = platform::INVALID_FILE;
        std::uint32_t code =
            platform::openFile(temporary_.path(), platform::Access::Write, platform::Share::None,
                               platform::Disposition::OpenExisting, handle);
        if (code == 0) {
            code = platform::setFileDosDateTime(handle, dosDateTime);
            const std::uint32_t closed = platform::closeFile(handle);
            // The first failure wins: an error from closing counts only when the dating itself
            // went well.
            if (code == 0)
                code = closed;
        }
        if (code != 0)
            throw EPackError(shown(finalPath_) + ": cannot set the release date (" +
                             platform::systemErrorText(code) + ")");
    }

    void commit() {
        const std::uint32_t code = temporary_.commit(true);
        if (code != 0)
            throw EPackError(shown(finalPath_) + ": cannot put in place (" +
                             platform::systemErrorText(code) + ")");
    }

    std::uint64_t written() const { return written_; }
    const std::string &path() const { return finalPath_; }
    const std::string &temporaryPath() const { return temporary_.path(); }

    static std::string shown(const std::string &path) { return platform::toNativePath(path); }

private:
    std::string finalPath_;
    platform::TemporaryFile temporary_;
    std::uint64_t written_ = 0;
};

// Cuts the compressed stream into volumes; a volume is opened only when a
// byte is there for it, so no empty volume follows a stream that fills the
// last one exactly.
class VolumeSplitter {
public:
    VolumeSplitter(std::string outputDir, std::uint64_t volumeSize)
        : outputDir_(std::move(outputDir)), volumeSize_(volumeSize) {}

    // Past the last volume a package can have, the stream is only counted,
    // so that the message can name the volume size that fits it.
    void write(const std::uint8_t *data, std::size_t size) {
        while (size > 0) {
            if (overflowed_) {
                total_ += size;
                return;
            }
            // A volume size of 0 never counts as full, so one volume takes the whole stream. With
            // a size of 100, a write of 250 bytes goes out as 100, 100 and 50, while 200 bytes
            // leave two volumes and no third.
            if (volumes_.empty() ||
                (volumeSize_ != 0 && volumes_.back()->written() == volumeSize_)) {
                // Tested before opening, so a volume past the limit is never created. The loop
                // then goes round once more and the branch at its top counts the rest.
                if (volumes_.size() == MAX_VOLUMES) {
                    overflowed_ = true;
                    continue;
                }
                openNext();
            }
            std::size_t piece = size;
            // The room left is at least one byte here, because a full volume has just been
            // replaced; the loop therefore always moves on.
            if (volumeSize_ != 0)
                piece = static_cast<std::size_t>(
                    std::min<std::uint64_t>(piece, volumeSize_ - volumes_.back()->written()));
            volumes_.back()->write(data, piece);
            // The digest takes the same piece as the file, which saves reading the volume back
            // later.
            hashes_.back()->update(data, piece);
            data += piece;
            size -= piece;
            total_ += piece;
        }
    }

    // The installer opens DISK1.CMP even for an empty stream.
    void finish(std::int32_t dosDateTime) {
        // Fails before any volume is dated or closed, when total_ holds the full length of the
        // stream and the message can work out a size that fits.
        if (overflowed_)
            throw EPackError(tooManyVolumes(total_, volumeSize_));
        if (volumes_.empty())
            openNext();
        for (auto &volume : volumes_) {
            // The date goes on first because it needs the open handle.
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
            // Finishing a hash can fail, for instance when the platform offers no SHA-256; the
            // reason is added to the message when there is one.
            if (!hashes_[i]->finish(result[i].sha256)) {
                const std::string why = platform::sha256Unavailable();
                throw EPackError(OutputFile::shown(volumes_[i]->path()) +
                                 ": cannot compute its SHA-256" + (why.empty() ? "" : ": " + why));
            }
        }
        return result;
    }

private:
    // Numbers start at 1. Both lists grow together, so hashes_[i] belongs to volumes_[i], which
    // write and digests rely on.
    void openNext() {
        const std::uint32_t number = static_cast<std::uint32_t>(volumes_.size()) + 1;
        volumes_.push_back(
            std::make_unique<OutputFile>(joinPath(outputDir_, volumeFileName(number))));
        hashes_.push_back(std::make_unique<platform::Sha256>());
    }

    std::string outputDir_;
    std::uint64_t volumeSize_;
    std::vector<std::unique_ptr<OutputFile>> volumes_;
    std::vector<std::unique_ptr<platform::Sha256>> hashes_;
    std::uint64_t total_ = 0;
    // Once set it stays set: later writes only add to total_, and finish throws.
    bool overflowed_ = false;
};

// Checks the sum after each file, so the message names the file that takes it over the limit.
// Callers narrow the result to 32 bits on the strength of that limit.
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
    // Called only for its errors; the bytes are dropped. The real volume count is known only after
    // compression, so 1 stands in for it.
    serializeSetupBlock(setupBlockFor(manifest, 1));
    for (const ManifestFile &file : manifest.files) {
        // Asks the same module the installer's side uses for target paths, so that an entry whose
        // target has a problem stops the pack before anything is written.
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
                         platform::systemErrorText(code) + ")");
    std::uint64_t size = 0;
    PeLayout layout;
    readOpenFileLayout(handle, size, layout);
    // Closed before the tests below, so that none of their exceptions leaves the stub open.
    platform::closeFile(handle);
    if (!layout.isPe)
        throw EPackError(OutputFile::shown(stubPath) +
                         ": the installer stub is not a Windows program (PE executable)");
    // The call gives the reason why no package is there; None means that there is one, which makes
    // the stub unusable.
    if (packageAbsence(layout, packageEnd(layout, size)) == BlockStop::Reason::None)
        throw EPackError(OutputFile::shown(stubPath) +
                         ": already holds a package; pass the bare setup.exe");
}

void copyStub(const std::string &stubPath, OutputFile &setup, std::uint32_t &stubLength) {
    platform::FileHandle handle = platform::INVALID_FILE;
    std::uint32_t code = platform::openFile(stubPath, platform::Access::Read, platform::Share::Read,
                                            platform::Disposition::OpenExisting, handle);
    if (code != 0)
        throw EPackError(OutputFile::shown(stubPath) + ": cannot open the installer stub (" +
                         platform::systemErrorText(code) + ")");
    std::vector<std::uint8_t> buffer(READ_CHUNK);
    std::uint64_t length = 0;
    for (;;) {
        std::uint32_t actual = 0;
        code = platform::readFile(handle, buffer.data(), static_cast<std::uint32_t>(buffer.size()),
                                  actual);
        // A read error and the end of the file both leave the loop; code tells them apart once the
        // handle is closed.
        if (code != 0 || actual == 0)
            break;
        setup.write(buffer.data(), actual);
        length += actual;
    }
    platform::closeFile(handle);
    if (code != 0)
        throw EPackError(OutputFile::shown(stubPath) + ": cannot read the installer stub (" +
                         platform::systemErrorText(code) + ")");
    if (length == 0)
        throw EPackError(OutputFile::shown(stubPath) + ": the installer stub is empty");
    // The installer seeks to the block with a signed 32-bit offset.
    if (length > 0x7FFFFFFFu - 0x10000u)
        throw EPackError(OutputFile::shown(stubPath) + ": the installer stub is too large");
    // This length is where the padding starts, and the offset of the block is worked out from it.
    stubLength = static_cast<std::uint32_t>(length);
}

// Streams the package's files through the encoder in manifest order and
// finishes the stream. crcs, when given, receives each file's CRC-32.
void encodeFiles(const Manifest &manifest, std::uint64_t total, const PackProgress &progress,
                 LzhufEncoder &encoder, std::vector<std::uint32_t> *crcs = nullptr) {
    std::vector<char> buffer(READ_CHUNK);
    std::uint64_t done = 0;
    // A first call with 0 lets a display start before any data is read, and is the only call when
    // all files are empty.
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
            // The last read of a file usually comes up short and puts the stream in a failed
            // state, yet its bytes still count. They are taken from gcount and encoded before the
            // loop tests the stream again.
            const std::size_t got = static_cast<std::size_t>(in.gcount());
            if (got == 0)
                break;
            read += got;
            // A file that has grown is dropped at the first chunk that goes past its recorded
            // size. Its true length is then unknown, hence the "or more" in the message.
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
        // The block's offsets are sums of the sizes read with the manifest. One byte more or less
        // here would shift the data of every file behind this one.
        if (read != file.size)
            throw EPackError(file.sourceShown + ": changed size while being packed (" +
                             std::to_string(file.size) + " bytes before, " + std::to_string(read) +
                             (read > file.size ? " or more" : "") + " now)");
        // One value per file, an empty one included, so that the list runs parallel to the rows of
        // the block.
        if (crcs)
            crcs->push_back(crc);
    }
    // Called once after the last file, not per file: all files share one compressed stream.
    encoder.finish();
}

} // namespace

namespace {

// Turns one language's texts into the UTF-16 form of the language record. The flag tells which
// encoding comes in: Windows-1252 for the block's own texts, UTF-8 for the other languages. Errors
// name the manifest key, such as texts.de.<key>.
LanguageSet languageSet(const std::string &tag, std::uint16_t langId, std::uint16_t codePage,
                        const SetupTexts &texts, const std::string (&removal)[REMOVAL_TEXT_COUNT],
                        bool windows1252) {
    LanguageSet set;
    set.tag = tag;
    set.langId = langId;
    set.codePage = codePage;
    const auto wide = [&](const std::string &text, const std::string &key) {
        std::u16string out;
        std::string problem;
        if (!utf8ToUtf16(windows1252 ? windows1252ToUtf8(text) : text, out, problem))
            throw EPackError("texts." + tag + "." + key + ": " + problem);
        return out;
    };
    for (int slot = 0; slot < TEXT_SLOT_COUNT; ++slot)
        set.texts[slot] = wide(texts[static_cast<std::size_t>(slot)], textSlotKey(slot));
    // The removal texts follow the setup texts in the same array, so the first one sits at index
    // TEXT_SLOT_COUNT.
    for (int which = 0; which < REMOVAL_TEXT_COUNT; ++which)
        set.texts[TEXT_SLOT_COUNT + which] = wide(removal[which], removalTextKey(which));
    // Each text has converted by now; this judges the set as a whole.
    const std::string problem = languageSetProblem(set);
    if (!problem.empty())
        throw EPackError("texts." + tag + ": " + problem);
    return set;
}

} // namespace

std::vector<LanguageSet> languageSetsFor(const Manifest &manifest) {
    const std::string tag = manifest.language.empty() ? BLOCK_LANGUAGE_DEFAULT : manifest.language;
    const BuiltinLanguage *language = findBuiltinLanguage(tag);
    if (!language)
        throw EPackError("language: \"" + tag + "\" is not a language pack knows");
    // The block's texts, and the removal's as the uninstall record holds them.
    std::string removal[REMOVAL_TEXT_COUNT];
    // Without an uninstaller the four strings stay empty, and the set carries them that way.
    if (manifest.uninstall.state == UninstallRecordState::Present)
        for (int which = 0; which < REMOVAL_TEXT_COUNT; ++which)
            removal[which] = manifest.uninstall.texts[removalUninstallText(which)];
    std::vector<LanguageSet> sets;
    // The block's own language goes first, the others follow in manifest order.
    sets.push_back(languageSet(tag, language->langId, 1252, manifest.texts, removal, true));
    for (const ManifestLanguageSet &other : manifest.languageSets)
        sets.push_back(languageSet(other.tag, other.langId, other.codePage, other.texts,
                                   other.removalTexts, false));
    return sets;
}

SetupBlock setupBlockFor(const Manifest &manifest, std::uint32_t volumeCount) {
    SetupBlock block;
    block.gradientTop = manifest.gradientTop;
    block.gradientBottom = manifest.gradientBottom;
    block.titleColor = manifest.titleColor;
    // The narrowing keeps the value because packageSize throws above the package limit.
    block.totalSize = static_cast<std::uint32_t>(packageSize(manifest));
    block.volumeCount = volumeCount;
    block.mainProgram = manifest.mainProgram;
    block.texts = manifest.texts;
    // Files lie end to end in the unpacked stream, in manifest order, as encodeFiles feeds them.
    // Sizes of 100, 0 and 50 give offsets 0, 100 and 100. Changing the order in one place only
    // would give files each other's data.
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

namespace {
PackResult writePackageInto(const Manifest &manifest, const PackOptions &options,
                            std::uint64_t total, std::int32_t date);
} // namespace

std::string tooManyVolumes(std::uint64_t compressedSize, std::uint64_t volumeSize) {
    // Rounds up, since a size rounded down would leave a few bytes for one volume too many.
    const std::uint64_t smallest = (compressedSize + MAX_VOLUMES - 1) / MAX_VOLUMES;
    return "volumeSize: " + std::to_string(volumesFor(compressedSize, volumeSize)) +
           " volumes of " + std::to_string(volumeSize) + " bytes are more than the " +
           std::to_string(MAX_VOLUMES) + " a package can have; a volumeSize of at least " +
           std::to_string(smallest) + " bytes fits the " + std::to_string(compressedSize) +
           " compressed bytes";
}

PackResult writePackage(const Manifest &manifest, const PackOptions &options) {
    // The checks, the date and the stub test all come before the output folder is made, so a
    // manifest that cannot be packed leaves the disk untouched.
    const std::uint64_t total = checkPackable(manifest);
    const std::int32_t date = packageDate(manifest, options.sourceDateEpoch);
    checkStub(options.stubPath);
    // Nothing of a package that was not made stays behind, not even the
    // folders made for it.
    return inMadeFolder(
        options.outputDir, [&] { return writePackageInto(manifest, options, total, date); },
        [](const std::string &problem) { throw EPackError(problem); });
}

namespace {

PackResult writePackageInto(const Manifest &manifest, const PackOptions &options,
                            std::uint64_t total, std::int32_t date) {
    PackResult result;
    result.setupPath = joinPath(options.outputDir, SETUP_FILE_NAME);
    OutputFile setup(result.setupPath);
    std::uint32_t stubLength = 0;
    copyStub(options.stubPath, setup, stubLength);

    // Declared before the encoder, whose callback holds a reference to it, so it also outlives the
    // encoder.
    VolumeSplitter volumes(options.outputDir, manifest.volumeSize);
    LzhufEncoder encoder(
        [&volumes](const std::uint8_t *data, std::size_t size) { volumes.write(data, size); });
    std::vector<std::uint32_t> crcs;
    // Checksums are gathered only when an integrity record will hold them.
    encodeFiles(manifest, total, options.progress, encoder,
                options.integrityRecord ? &crcs : nullptr);
    // One date for every output, so that a package is the same from the same
    // inputs and its volumes do not look older or newer than SETUP.EXE.
    volumes.finish(date);

    result.totalSize = static_cast<std::uint32_t>(total);
    // Read after finish, which may itself open the first volume when the stream is empty.
    result.volumeCount = static_cast<std::uint32_t>(volumes.volumes().size());
    result.compressedSize = volumes.total();
    // The records go right before the block, which the trailer then points
    // behind them: the language record first, then the uninstall record, then
    // the integrity record, which stays right before the block where every
    // reader looks for it.
    std::vector<std::uint8_t> record = encodeLanguageRecord(languageSetsFor(manifest));
    if (manifest.uninstall.state == UninstallRecordState::Present) {
        const std::vector<std::uint8_t> uninstall = encodeUninstallRecord(manifest.uninstall);
        record.insert(record.end(), uninstall.begin(), uninstall.end());
    }
    if (options.integrityRecord) {
        IntegrityRecord content;
        // The digests cover what was written to the volumes, the row checksums the files before
        // compression; together they let a reader check both ends of the decoding.
        content.volumes = volumes.digests();
        content.rowCrcs = std::move(crcs);
        const std::vector<std::uint8_t> integrity = encodeIntegrityRecord(content);
        record.insert(record.end(), integrity.begin(), integrity.end());
    }
    result.recordSize = record.size();
    // Zero padding behind the stub makes the whole file a multiple of 8 bytes
    // long, so that a signer appends its table right behind the trailer.
    const SetupBlock block = setupBlockFor(manifest, result.volumeCount);
    // The length of the block is needed before its place is fixed, so it is serialized once just
    // to be measured. If the stub has 1001 bytes and 202 follow it, the sum is 1203 and 5 zeros
    // bring it to 1208.
    const std::uint32_t padding =
        padForSigning(stubLength, record.size() + serializeSetupBlock(block).size() + 4);
    const std::vector<std::uint8_t> zeros(padding, 0);
    setup.write(zeros.data(), zeros.size());
    setup.write(record.data(), record.size());
    // The block starts behind the stub, the padding and the records, and this sum is its offset in
    // the file. Anything written before the tail has to be counted here too.
    const std::vector<std::uint8_t> tail =
        packageTail(block, stubLength + padding + static_cast<std::uint32_t>(record.size()));
    setup.write(tail.data(), tail.size());
    setup.setDate(date);
    setup.finishWriting();
    if (options.finishSetup) {
        // Needs the file closed, so that another program can open it. It gets the temporary path
        // because nothing stands under the final name yet.
        options.finishSetup(setup.temporaryPath());
        SetupData check;
        // The callback may rewrite the file in any way, so the block is loaded again from disk. A
        // result other than a clean load throws before a single output is committed.
        if (const BlockStop stop = loadSetupDataStrictly(setup.temporaryPath(), check))
            throw EPackError(OutputFile::shown(result.setupPath) +
                             ": no longer holds the package after the sign command (" +
                             blockStopWords(stop) + ")");
        // The installer dates the installed files with SETUP.EXE's own date.
        setup.setDateAgain(date);
    }

    // Volumes go first and the setup file last, so that a new setup file does not appear before
    // the volumes it needs.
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

} // namespace

PackResult measurePackage(const Manifest &manifest, const PackProgress &progress) {
    const std::uint64_t total = checkPackable(manifest);
    std::uint64_t compressed = 0;
    // The callback ignores the data and adds up the sizes, so measuring needs no output folder and
    // no stub.
    LzhufEncoder encoder(
        [&compressed](const std::uint8_t *, std::size_t size) { compressed += size; });
    encodeFiles(manifest, total, progress, encoder);
    PackResult result;
    result.totalSize = static_cast<std::uint32_t>(total);
    result.compressedSize = compressed;
    // Computed, not counted, and not held against MAX_VOLUMES: a manifest that needs too many
    // volumes still gets its figures here, while writePackage throws.
    result.volumeCount = volumesFor(compressed, manifest.volumeSize);
    return result;
}

bool writtenByPack(const std::string &fileName) {
    std::string name = fileName;
    // Left by a run that was cut off: "<name>.orvanta-part", "<name>.orvanta-part1", ...
    const std::string part = platform::temporaryFileName("", 0);
    // Searches from the end and cuts only when nothing but digits follows the suffix:
    // "DISK1.CMP.orvanta-part2" becomes "DISK1.CMP", while "DISK1.CMP.orvanta-partial" stays whole
    // and matches nothing below.
    const std::size_t suffix = name.rfind(part);
    if (suffix != std::string::npos &&
        name.find_first_not_of("0123456789", suffix + part.size()) == std::string::npos)
        name.erase(suffix);
    if (name == SETUP_FILE_NAME)
        return true;
    // Tries each name a volume can have, up to the limit, so volumes of an earlier and larger
    // package are recognised too. The comparison is exact, letter case included.
    for (std::uint32_t number = 1; number <= MAX_VOLUMES; ++number)
        if (name == volumeFileName(number))
            return true;
    return false;
}

std::uint32_t volumesFor(std::uint64_t compressedSize, std::uint64_t volumeSize) {
    // An empty stream still takes one volume, as VolumeSplitter::finish opens one for it.
    if (volumeSize == 0 || compressedSize == 0)
        return 1;
    // Rounds up: 250 bytes in volumes of 100 give 349 / 100 = 3, and exactly 200 bytes give 299 /
    // 100 = 2, the same counts the splitter reaches.
    const std::uint64_t count = (compressedSize + volumeSize - 1) / volumeSize;
    // Capped because a tiny volume size could give a count beyond 32 bits, which would wrap to a
    // small and believable number.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(count, 0xFFFFFFFFu));
}

} // namespace orvanta
