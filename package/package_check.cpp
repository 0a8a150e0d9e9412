/*
 * Checks a package in separate steps, none of which writes an output file. loadPackageBlock fills
 * the SetupData that the other checks read, so it comes first. The file table, records and folder
 * texts are judged from that data alone; the volume checks go through eachVolume to open the DISK
 * files, and checkStream also decodes them into a sink that keeps counts and CRCs but no data. A
 * check returns its first serious finding as a PackageProblem, where an empty one means nothing
 * was found, and puts lesser findings in a list of notes or warnings.
 */
#include "package/package_check.h"

#include <algorithm>

#include "codec/lzhuf_decoder.h"
#include "extract/volume_reader.h"
#include "format/codepage.h"
#include "format/crc32.h"
#include "format/volume_name.h"
#include "install/entry_safety.h"
#include "install/entry_target.h"
#include "install/install_state.h"
#include "package/block_stop_words.h"
#include "platform/hash.h"
#include "platform/paths.h"
#include "platform/platform.h"

namespace orvanta {

namespace {

// Takes the path in installer form and converts it here, so callers must not convert it first.
PackageProblem problemOf(PackageProblem::Kind kind, const std::string &path,
                         const std::string &problem) {
    PackageProblem result;
    result.kind = kind;
    result.file = platform::toNativePath(path);
    result.problem = problem;
    return result;
}

// The stream check asks nobody: a volume that cannot be opened ends it.
class SilentHost final : public Host {
public:
    // Returns false to every question and remembers that one came. checkStream reads asked after
    // decoding to tell a volume that would not open from a stream that simply ran out.
    bool ask(const Question &) override {
        asked = true;
        return false;
    }
    void drainMessages() override {}
    void showProgress(std::int32_t, std::int32_t, std::int32_t) override {}

    bool asked = false;
};

// Counts the decoded bytes and, for the rows whose CRC is known, computes
// the CRC of each row's span of the stream as it passes.
class CheckingSink {
public:
    // The sink keeps the row pointers, so the SetupData they point into must outlive it. Sorting
    // by offset lets operator() find newly reached rows by moving next_ forward, without scanning
    // the whole table for each buffer.
    explicit CheckingSink(const std::vector<const LibRec *> &rows) {
        for (const LibRec *row : rows)
            if (row->crcKnown)
                spans_.push_back({row, 0});
        std::sort(spans_.begin(), spans_.end(),
                  [](const Span &a, const Span &b) { return a.row->offset < b.row->offset; });
    }

    // Takes the next piece of decoded stream, which covers the bytes from start up to count. With
    // a row at offset 10 of size 20 and buffers of 16 bytes, the first call adds bytes 10 to 15 to
    // the row's CRC, the second adds 16 to 29 and retires the row, since its end 30 is not past
    // 32.
    void operator()(std::uint8_t *buffer, std::uint16_t size, std::uint16_t &actual) {
        const std::uint64_t start = count;
        count += size;
        // Reports the whole buffer as taken, as nothing here can fall short the way a disk write
        // can.
        actual = size;
        // The count is capped so that progress never shows more than the total. Clearing keepGoing
        // alone would not say why decoding ended, as the source in checkStream clears it too;
        // stopped records that the caller asked for it. keepGoing must be set whenever progress
        // is.
        if (progress && *progress && !(*progress)(std::min(count, total), total)) {
            stopped = true;
            *keepGoing = 0;
        }
        // Starts each row whose first byte has now been decoded. The loop can end at the first row
        // that begins later because spans_ is sorted.
        while (next_ < spans_.size() && spans_[next_].row->offset < count)
            active_.push_back(next_++);
        // i advances only when the span stays active. A finished span is replaced by the last one,
        // which then sits at i and still has to be handled in this pass.
        for (std::size_t i = 0; i < active_.size();) {
            Span &span = spans_[active_[i]];
            const std::uint64_t from = std::max<std::uint64_t>(span.row->offset, start);
            const std::uint64_t to =
                std::min<std::uint64_t>(std::uint64_t{span.row->offset} + span.row->size, count);
            // An empty row has to == from, so nothing is added to its CRC.
            if (to > from)
                span.crc = crc32Update(span.crc, buffer + (from - start), to - from);
            if (std::uint64_t{span.row->offset} + span.row->size <= count) {
                active_[i] = active_.back();
                active_.pop_back();
            } else {
                ++i;
            }
        }
    }

    // The first row in block order whose CRC differs, or null.
    const LibRec *firstDiffering(const std::vector<const LibRec *> &rows) const {
        // spans_ is in offset order, so the outer loop goes through rows to make the answer the
        // first in block order. A row the stream never reached still has CRC 0 and normally shows
        // up here, which is why checkStream looks for a short stream first.
        for (const LibRec *row : rows)
            for (const Span &span : spans_)
                if (span.row == row && span.crc != row->crc)
                    return row;
        return nullptr;
    }

    std::uint64_t count = 0;
    std::uint64_t total = 0;
    const StreamProgress *progress = nullptr;
    std::int32_t *keepGoing = nullptr;
    bool stopped = false;

private:
    // crc starts at 0, which is also the CRC-32 of no bytes, so a row of size 0 matches a recorded
    // 0.
    struct Span {
        const LibRec *row;
        std::uint32_t crc;
    };
    std::vector<Span> spans_;
    // Indexes into spans_ of the rows begun but not finished; there can be several at once when
    // rows overlap.
    std::vector<std::size_t> active_;
    std::size_t next_ = 0;
};

std::string rowName(const LibRec &row) {
    return platform::toNativePath(row.subdir.empty() ? row.name : joinPath(row.subdir, row.name));
}

} // namespace

// A file that cannot be opened gives a default PeLayout and a fileSize of 0, with no error code.
// Sharing for read and write lets the open succeed while another process has the file open for
// writing.
PeLayout readFileLayout(const std::string &path, std::uint64_t &fileSize) {
    fileSize = 0;
    platform::FileHandle handle = platform::INVALID_FILE;
    if (platform::openFile(path, platform::Access::Read, platform::Share::ReadWrite,
                           platform::Disposition::OpenExisting, handle) != 0)
        return {};
    PeLayout layout;
    readOpenFileLayout(handle, fileSize, layout);
    platform::closeFile(handle);
    return layout;
}

PackageProblem loadPackageBlock(const std::string &setupPath, SetupData &data,
                                LanguageRecord *languages) {
    using Kind = PackageProblem::Kind;
    const BlockStop stop = loadSetupDataStrictly(setupPath, data, languages);
    switch (stop.kind()) {
    case BlockStop::Kind::None:
        return {};
    case BlockStop::Kind::Unreadable:
        return problemOf(Kind::Unreadable, setupPath, blockStopWords(stop));
    case BlockStop::Kind::NotPackage:
        return problemOf(Kind::NotPackage, setupPath, blockStopWords(stop));
    case BlockStop::Kind::Damaged:
        break;
    }
    // Stands after the switch so that every path returns a value; a kind outside the cases is
    // reported as damaged too.
    return problemOf(Kind::Damaged, setupPath, blockStopWords(stop));
}

// The loader's list runs backwards, so it is reversed to match the order in the file. The row
// numbers in checkFileTable's messages depend on this. The pointers belong to data and are valid
// only while its file table is.
std::vector<const LibRec *> rowsInBlockOrder(const SetupData &data) {
    std::vector<const LibRec *> rows;
    for (const LibRec *row = data.fileTable.get(); row; row = row->next.get())
        rows.push_back(row);
    std::reverse(rows.begin(), rows.end());
    return rows;
}

// Fails on a total over the limit, a row with an unusable target or a row that runs past the
// stream. Overlaps, gaps and sums that do not agree only add notes, and those are reached only
// once every row has passed.
PackageProblem checkFileTable(const std::string &setupPath, const SetupData &data,
                              std::vector<std::string> &notes) {
    using Kind = PackageProblem::Kind;
    if (data.totalSize > MAX_PACKAGE_SIZE)
        return problemOf(Kind::Damaged, setupPath,
                         "totalSize " + std::to_string(data.totalSize) + " is more than the " +
                             std::to_string(MAX_PACKAGE_SIZE) + " bytes a package can hold");
    const std::vector<const LibRec *> rows = rowsInBlockOrder(data);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const LibRec &row = *rows[i];
        const std::string which = "file table row " + std::to_string(i + 1) + ": ";
        const std::string unsafe = entryTargetProblem(row.subdir, row.name);
        if (!unsafe.empty())
            return problemOf(Kind::Damaged, setupPath, which + unsafe);
        // Added in 64 bits: offset 4294967295 with size 1 would wrap to 0 in 32 bits and pass the
        // test below.
        const std::uint64_t end = std::uint64_t{row.offset} + row.size;
        if (end > data.totalSize)
            return problemOf(Kind::Damaged, setupPath,
                             which + "offset " + std::to_string(row.offset) + " + size " +
                                 std::to_string(row.size) + " lies beyond the stream's " +
                                 std::to_string(data.totalSize) + " bytes");
        sum += row.size;
        // Empty rows occupy no stream bytes, so they take no part in the overlap and gap count.
        if (row.size > 0)
            spans.emplace_back(row.offset, end);
    }
    // Sweeps the spans by start, with reach as the furthest end so far. For 0-10 and 5-20 in a
    // stream of 25 bytes, overlapping becomes 5 and covered 10 + 10 = 20, which leaves 5 bytes to
    // no row. The sizes still add up to 25, so the sum alone would not reveal this.
    std::sort(spans.begin(), spans.end());
    std::uint64_t overlapping = 0;
    std::uint64_t covered = 0;
    std::uint64_t reach = 0;
    for (const auto &[start, end] : spans) {
        if (start < reach)
            overlapping += std::min(reach, end) - start;
        if (end > reach) {
            covered += end - std::max(start, reach);
            reach = end;
        }
    }
    if (overlapping > 0)
        notes.push_back("rows overlap in " + std::to_string(overlapping) + " bytes of the stream");
    if (covered < data.totalSize)
        notes.push_back(std::to_string(data.totalSize - covered) +
                        " bytes of the stream belong to no row");
    if (sum != data.totalSize)
        notes.push_back("the sizes of the rows add up to " + std::to_string(sum) +
                        ", totalSize is " + std::to_string(data.totalSize));
    if (data.volumeCount == 0)
        notes.push_back("volumeCount is 0; the installer reads DISK1.CMP alone");
    return {};
}

namespace {

// Opens volumes 1 to count of the package in setupDir in turn and hands each
// open one to visit (number, path, handle), closing it afterwards. Stops at
// the first problem: visit's, or the one cannotOpen (number, path, system
// code) words for a volume that does not open.
template <class CannotOpen, class Visit>
PackageProblem eachVolume(const std::string &setupDir, std::uint32_t count, CannotOpen cannotOpen,
                          Visit visit) {
    for (std::uint32_t number = 1; number <= count; ++number) {
        const std::string path = volumePath(setupDir, number);
        platform::FileHandle handle = platform::INVALID_FILE;
        const std::uint32_t code =
            platform::openFile(path, platform::Access::Read, platform::Share::Read,
                               platform::Disposition::OpenExisting, handle);
        if (code != 0)
            return cannotOpen(number, path, code);
        // The handle is closed before the result is looked at, so a problem does not leak it.
        // visit must therefore not close it.
        PackageProblem problem = visit(number, path, handle);
        platform::closeFile(handle);
        if (problem)
            return problem;
    }
    return {};
}

// The number is unused; it is there so the function fits eachVolume's cannotOpen.
PackageProblem cannotOpenVolume(std::uint32_t, const std::string &path, std::uint32_t code) {
    return problemOf(PackageProblem::Kind::MissingVolume, path,
                     "cannot open (" + platform::systemErrorText(code) + ")");
}

} // namespace

PackageProblem checkVolumesPresent(const std::string &setupDir, const SetupData &data) {
    const auto cannotOpen = [&](std::uint32_t number, const std::string &path, std::uint32_t code) {
        // Asked before the error code is judged, since a volume present under two other spellings
        // would otherwise be reported as plainly missing.
        const std::vector<std::string> clash = volumeNameClash(setupDir, number);
        if (!clash.empty())
            return problemOf(PackageProblem::Kind::Unreadable, path,
                             "not there under that name, and " +
                                 platform::toNativePath(fileNamePart(clash[0])) + " and " +
                                 platform::toNativePath(fileNamePart(clash[1])) +
                                 " differ from it only in letter case; rename the one that "
                                 "belongs to the package");
        // Only the two not-found codes mean the volume is absent. For others, such as a denied
        // access, the system's own text says more.
        if (code != platform::ERR_FILE_NOT_FOUND && code != platform::ERR_PATH_NOT_FOUND)
            return cannotOpenVolume(number, path, code);
        return problemOf(PackageProblem::Kind::MissingVolume, path,
                         "missing (volume " + std::to_string(number) + " of " +
                             std::to_string(volumesUsed(data)) + ")");
    };
    // Opening is the whole test here, so the visitor accepts whatever opened.
    return eachVolume(
        setupDir, volumesUsed(data), cannotOpen,
        [](std::uint32_t, const std::string &, platform::FileHandle) { return PackageProblem{}; });
}

// Decodes the whole stream and judges the outcome. An empty result with stats.stopped set means
// the caller broke off, not that the stream is good.
PackageProblem checkStream(const std::string &setupDir, const SetupData &data, StreamStats &stats,
                           const StreamProgress &progress) {
    stats = StreamStats{};
    const std::uint32_t count = volumesUsed(data);
    // A first pass adds up the volume sizes, which the short-stream test below needs, and finds a
    // volume that will not open before any time is spent on decoding.
    if (PackageProblem problem =
            eachVolume(setupDir, count, cannotOpenVolume,
                       [&](std::uint32_t, const std::string &path, platform::FileHandle handle) {
                           std::uint64_t size = 0;
                           if (const std::uint32_t code = platform::fileSize(handle, size))
                               return cannotOpenVolume(0, path, code);
                           stats.volumeBytes += size;
                           return PackageProblem{};
                       }))
        return problem;

    // One flag shared by the reader, the source, the sink and the decoder; clearing it to 0 in the
    // source or the sink ends the decoding early.
    std::int32_t keepGoing = 1;
    SilentHost host;
    VolumeReader reader(setupDir, data, host, keepGoing, VolumeVerify::Skip);
    // The bit buffer holds at most 16 bits, so after three requests that
    // found nothing the symbols have used more bits than the volumes hold:
    // the stream is short whatever follows, and decoding zero bits on up to
    // totalSize would only cost time.
    std::uint32_t emptyRequests = 0;
    auto source = [&](std::uint8_t *buffer, std::uint16_t wanted, std::uint16_t &actual) {
        reader(buffer, wanted, actual);
        if (actual == 0 && ++emptyRequests >= 3)
            keepGoing = 0;
    };
    const std::vector<const LibRec *> rows = rowsInBlockOrder(data);
    CheckingSink sink(rows);
    sink.total = data.totalSize;
    sink.progress = &progress;
    sink.keepGoing = &keepGoing;
    // If the first volume does not open, nothing is decoded and bitsUsed is not set here; the
    // tests below then look for the cause.
    if (reader.open(1))
        stats.bitsUsed = decode(static_cast<std::int32_t>(data.totalSize), source, sink, keepGoing);
    reader.close();
    stats.decodedBytes = sink.count;
    // Comes before every other test: a stream broken off on request has unfinished CRCs, which
    // would look like damage.
    if (sink.stopped) {
        stats.stopped = true;
        return {};
    }
    // The tests go from cause to effect. A failed read or an unopened volume also leaves the
    // stream short and CRCs wrong, so those two are reported first. Volume 0 means no read error,
    // as volumes count from 1.
    if (const VolumeReader::ReadError &error = reader.firstReadError(); error.volume != 0)
        return problemOf(PackageProblem::Kind::Unreadable,
                         volumePath(setupDir, static_cast<std::uint32_t>(error.volume)),
                         "cannot read (" + platform::systemErrorText(error.code) + ")");
    if (host.asked)
        return problemOf(PackageProblem::Kind::MissingVolume,
                         volumePath(setupDir, static_cast<std::uint32_t>(reader.volumeNumber())),
                         "cannot open (" + platform::systemErrorText(reader.openError()) + ")");
    // The decoder used more bits than the volumes hold, so part of what it decoded was not in the
    // files.
    if (stats.bitsUsed > stats.volumeBytes * 8) {
        // Any volume may be the short one, or one of another package that
        // decodes differently; only one of them can be named.
        const std::uint64_t missing = (stats.bitsUsed - stats.volumeBytes * 8 + 7) / 8;
        PackageProblem problem = problemOf(
            PackageProblem::Kind::Damaged, volumePath(setupDir, 1),
            "the compressed stream ends too early: at least " + std::to_string(missing) +
                " more bytes are needed to decode totalSize " + std::to_string(data.totalSize) +
                (count > 1 ? " (a volume is truncated or belongs to another package)"
                           : " (the volume is truncated)"));
        // Extends the name to a range from the first volume to the last, since the fault cannot be
        // pinned on one of them.
        if (count > 1)
            problem.file +=
                " ... " + platform::toNativePath(fileNamePart(volumePath(setupDir, count)));
        return problem;
    }
    // Compares only rows with a known CRC, so a package without them passes here on its length
    // alone. The problem is filled in by hand because it names a packaged file instead of a file
    // on disk.
    if (const LibRec *row = sink.firstDiffering(rows)) {
        PackageProblem problem;
        problem.kind = PackageProblem::Kind::Damaged;
        problem.file = rowName(*row);
        problem.problem = "CRC differs";
        return problem;
    }
    return {};
}

// Only a program folder that leads outside Programs fails the check. Other trouble with either
// text becomes a warning, and an empty folder name is accepted as it is.
PackageProblem checkFolderTexts(const std::string &setupPath, const SetupData &data,
                                std::vector<std::string> &warnings) {
    const std::string &directory = data.text(TEXT_DEFAULT_DIRECTORY);
    if (const std::string problem = directoryPathProblem(directory); !problem.empty())
        warnings.push_back("the default directory \"" + windows1252ToUtf8(directory) + "\" " +
                           problem);
    const std::string &folder = data.text(TEXT_DEFAULT_FOLDER);
    if (folder.empty())
        return {};
    // Must come before the milder test below, which would report the name only as a warning.
    if (!staysInside(folder))
        return problemOf(PackageProblem::Kind::Damaged, setupPath,
                         "the program folder name \"" + windows1252ToUtf8(folder) +
                             "\" leaves the Start menu's Programs folder");
    if (const std::string problem = programFolderProblem(folder); !problem.empty())
        warnings.push_back("the program folder name \"" + windows1252ToUtf8(folder) + "\" " +
                           problem);
    return {};
}

// Reports the first damaged record, in the order integrity, uninstall, language. languages may be
// null, which leaves the language record out of the check.
PackageProblem recordProblem(const std::string &setupPath, const SetupData &data,
                             const LanguageRecord *languages) {
    if (data.integrity.state == RecordState::Damaged)
        return problemOf(PackageProblem::Kind::Damaged, setupPath,
                         "the integrity record is damaged (" + std::string(data.integrity.problem) +
                             ")");
    if (data.uninstall.state == UninstallRecordState::Damaged)
        return problemOf(PackageProblem::Kind::Damaged, setupPath,
                         "the uninstall record is damaged (" + std::string(data.uninstall.problem) +
                             ")");
    if (languages && languages->state == LanguageRecordState::Damaged)
        return problemOf(PackageProblem::Kind::Damaged, setupPath,
                         "the language record is damaged (" + std::string(languages->problem) +
                             ")");
    return {};
}

// With an integrity record, compares each volume's length and content with it; without one, it can
// only confirm that each volume opens and tells its size.
PackageProblem checkVolumeContents(const std::string &setupDir, const SetupData &data) {
    using Kind = PackageProblem::Kind;
    const bool recorded = hasIntegrityRecord(data);
    return eachVolume(
        setupDir, volumesUsed(data), cannotOpenVolume,
        [&](std::uint32_t number, const std::string &path, platform::FileHandle handle) {
            std::uint64_t length = 0;
            VolumeCheck check = VolumeCheck::Matches;
            // Volumes count from 1 and the record's entries from 0, so DISK1.CMP is compared with
            // volumes[0].
            if (recorded)
                check = checkVolume(handle, data.integrity.volumes[number - 1], length);
            else if (platform::fileSize(handle, length) != 0)
                check = VolumeCheck::ReadFailed;
            switch (check) {
            case VolumeCheck::Matches:
                break;
            case VolumeCheck::WrongLength: {
                PackageProblem problem =
                    problemOf(Kind::Damaged, path,
                              "is " + std::to_string(length) + " bytes; the record says " +
                                  std::to_string(data.integrity.volumes[number - 1].length));
                // The problem text starts with a verb, so a space joins it to the file name as one
                // sentence.
                problem.separator = " ";
                return problem;
            }
            case VolumeCheck::WrongContent:
                return problemOf(Kind::Damaged, path,
                                 "content differs from the package's record (a damaged or "
                                 "swapped volume)");
            case VolumeCheck::HashFailed: {
                // A hash that could not be computed says nothing about the volume, so it counts as
                // unreadable, not damaged. The reason is added only when there is one.
                const std::string why = platform::sha256Unavailable();
                return problemOf(Kind::Unreadable, path,
                                 "cannot compute its SHA-256" + (why.empty() ? "" : ": " + why));
            }
            case VolumeCheck::ReadFailed:
                return problemOf(Kind::Unreadable, path, "cannot read");
            }
            return PackageProblem{};
        });
}

} // namespace orvanta
