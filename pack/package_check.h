#pragma once
// Checks of a package as it lies on disk, for the command-line tool: the
// setup data block read strictly, the file table, the presence of the
// volumes, and a decode of the whole stream that writes nothing.
//
// Every check answers with a PackageProblem naming the file concerned; Kind
// None means the check passed.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/setup_data.h"

namespace orvanta {

struct PackageProblem {
    enum class Kind { None, Unreadable, Damaged, MissingVolume };
    Kind kind = Kind::None;
    std::string file; // native path form
    std::string problem;

    explicit operator bool() const { return kind != Kind::None; }
    std::string message() const { return file + ": " + problem; }
};

// Loads the block of setupPath (installer path form) into data after
// checking that the trailer points inside the file and that the header, the
// texts and whole rows fill the block exactly up to the trailer.
PackageProblem loadPackageBlock(const std::string &setupPath, SetupData &data);

// Every row: a target inside the installation directory, data inside the
// stream, offset + size below 2^31; totalSize no more than a package may
// hold. Overlapping rows and bytes of the stream that no row covers are not
// errors; they are described in notes.
PackageProblem checkFileTable(const std::string &setupPath, const SetupData &data,
                              std::vector<std::string> &notes);

// The number of volumes the installer reads: volumeCount, at least one.
std::uint32_t volumesUsed(const SetupData &data);
// The installer-form path of volume number beside the package.
std::string volumePath(const std::string &setupDir, std::uint32_t number);
// The first of DISK1.CMP ... that is missing beside the package.
PackageProblem checkVolumesPresent(const std::string &setupDir, const SetupData &data);

struct StreamStats {
    std::uint64_t volumeBytes = 0; // all volumes together
    std::uint64_t bitsUsed = 0;    // by the decoded symbols
    std::uint64_t decodedBytes = 0;
    bool stopped = false; // the progress callback asked to stop
};
// Told the bytes decoded so far and totalSize; false stops the decode.
using StreamProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;
// Decodes totalSize bytes from the volumes, discarding them, and fails when
// the stream runs out before the end. No prompt: a missing volume is a
// problem. Stopped by progress, it answers no problem and sets stats.stopped.
PackageProblem checkStream(const std::string &setupDir, const SetupData &data, StreamStats &stats,
                           const StreamProgress &progress = {});

// Rows in the order of the block (the loaded list holds them reversed).
std::vector<const LibRec *> rowsInBlockOrder(const SetupData &data);

} // namespace orvanta
