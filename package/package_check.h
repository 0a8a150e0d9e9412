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

#include "format/pe_image.h"
#include "format/setup_data.h"
#include "format/volume_name.h"

namespace orvanta {

struct PackageProblem {
    // NotPackage: not a setup program at all, or one with no package appended.
    enum class Kind { None, Unreadable, Damaged, MissingVolume, NotPackage };
    Kind kind = Kind::None;
    std::string file; // native path form
    std::string problem;
    std::string separator = ": "; // between file and problem

    explicit operator bool() const { return kind != Kind::None; }
    std::string message() const { return file + separator + problem; }
};

// The PE layout of the file at path (installer form); not a PE file when it
// cannot be read. fileSize gets the file's size.
PeLayout readFileLayout(const std::string &path, std::uint64_t &fileSize);

// Loads the block of setupPath (installer path form) into data after
// checking that it is a setup program with a package appended, that the
// trailer (before the certificate table of a signed one) points inside the
// file and that the header, the texts and whole rows fill the block exactly
// up to the trailer (loadSetupDataStrictly). data is complete only when no
// problem is returned. With languages, the language record is read too.
PackageProblem loadPackageBlock(const std::string &setupPath, SetupData &data,
                                LanguageRecord *languages = nullptr);

// Every row: a target inside the installation directory, data inside the
// stream, offset + size below 2^31; totalSize no more than a package may
// hold. Overlapping rows and bytes of the stream that no row covers are not
// errors; they are described in notes.
PackageProblem checkFileTable(const std::string &setupPath, const SetupData &data,
                              std::vector<std::string> &notes);

// The first of DISK1.CMP ... that is missing beside the package; Unreadable
// when it is not there but two files differ from its name only in case.
PackageProblem checkVolumesPresent(const std::string &setupDir, const SetupData &data);

// What the volumes' lengths and contents say, before anything is decoded.
// With an integrity record: each volume in turn has the record's length and
// SHA-256. Without one they can each be read; their lengths prove nothing
// (any split installs), so a short volume is left to checkStream. The
// volumes must all be present.
PackageProblem checkVolumeContents(const std::string &setupDir, const SetupData &data);

// The program folder the package proposes (texts.defaultFolder), which
// install makes without asking anyone: Damaged when it leads outside the
// Start menu's Programs folder. A folder name or a default directory that
// Windows would refuse in its place only gets a line in warnings.
PackageProblem checkFolderTexts(const std::string &setupPath, const SetupData &data,
                                std::vector<std::string> &warnings);

// The problem a damaged integrity, uninstall or (when given) language record
// makes (empty when none is).
PackageProblem recordProblem(const std::string &setupPath, const SetupData &data,
                             const LanguageRecord *languages = nullptr);

struct StreamStats {
    std::uint64_t volumeBytes = 0; // all volumes together
    std::uint64_t bitsUsed = 0;    // by the decoded symbols
    std::uint64_t decodedBytes = 0;
    bool stopped = false; // the progress callback asked to stop
};
// Told the bytes decoded so far and totalSize; false stops the decode.
using StreamProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;
// Decodes totalSize bytes from the volumes, discarding them, and fails when
// the stream runs out before the end (naming DISK1.CMP ... DISKn.CMP, since
// any of them may be at fault). No prompt: a missing volume is a
// problem. Rows whose CRC the integrity record gives are checked on the way;
// the first that differs is named. Stopped by progress, it answers no
// problem and sets stats.stopped.
PackageProblem checkStream(const std::string &setupDir, const SetupData &data, StreamStats &stats,
                           const StreamProgress &progress = {});

// Rows in the order of the block (the loaded list holds them reversed).
std::vector<const LibRec *> rowsInBlockOrder(const SetupData &data);

} // namespace orvanta
