#pragma once
// Writes a package: SETUP.EXE (the stub, padding that makes the file a
// multiple of 8 bytes long for a signer, the setup data block and the trailer)
// and the volumes DISK1.CMP ... DISKn.CMP, which hold the package's files as
// one LZHUF stream cut at the volume size.
//
// Files are streamed through the encoder in pieces, so memory does not grow
// with the package. Everything is written under temporary names that are
// renamed once all outputs are complete; on any failure they are removed and
// the output folder is left as it was.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "format/language_record.h"
#include "format/volume_name.h"
#include "pack/manifest.h"
#include "pack/setup_block_writer.h"

namespace orvanta {

inline constexpr std::uint32_t MAX_VOLUMES = 255;
inline constexpr const char *SETUP_FILE_NAME = "SETUP.EXE";

// Whether a file of that name in the output folder is one writePackage
// writes: SETUP.EXE, a volume, or the temporary name of one of them.
bool writtenByPack(const std::string &fileName);

// Bytes of the package's files read so far and in all; may throw to stop.
using PackProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

struct PackOptions {
    std::string outputDir; // installer path form; created when missing
    std::string stubPath;  // installer path form
    PackProgress progress;
    // The date of the outputs when the manifest gives no release date (see
    // packageDate); without it, the time of packing.
    std::optional<std::int64_t> sourceDateEpoch;
    // Write the integrity record (each volume's length and SHA-256, each
    // file's CRC-32) before the block; off, the package has the older layout.
    bool integrityRecord = true;
    // Run on the finished SETUP.EXE, under its temporary name, before any
    // output is put in place (to sign it); it may rewrite the file, and
    // throws EPackError to fail the pack. The file must still hold the
    // package afterwards.
    std::function<void(const std::string &setupPath)> finishSetup;
};

struct PackResult {
    std::uint32_t totalSize = 0;
    std::uint32_t volumeCount = 0;
    std::uint64_t compressedSize = 0;
    // Bytes of the records and their footers between the stub and the block:
    // the language record's, the uninstall record's and integrityRecordSize.
    std::uint64_t recordSize = 0;
    std::string setupPath;
    std::vector<std::string> volumePaths;
};

// The sets of the language record every package carries: the block's own
// first (its texts as the block holds them, code page 1252), then the other
// languages of the manifest. Throws EPackError for a text that does not fit.
std::vector<LanguageSet> languageSetsFor(const Manifest &manifest);

// The block for the manifest: rows in manifest order, laid end to end from
// offset 0. Throws EPackError when the package is over MAX_PACKAGE_SIZE.
SetupBlock setupBlockFor(const Manifest &manifest, std::uint32_t volumeCount);

// Throws EPackError naming the file or field at fault. SETUP.EXE and every
// volume get one date, packageDate's.
PackResult writePackage(const Manifest &manifest, const PackOptions &options);

// What writePackage would make, without writing anything and without a stub:
// totalSize, compressedSize and the volumeCount that the manifest's
// volumeSize gives (volumesFor; it may exceed MAX_VOLUMES, which
// writePackage refuses). setupPath and volumePaths stay empty.
PackResult measurePackage(const Manifest &manifest, const PackProgress &progress);

// Volumes of volumeSize bytes (0: one volume) for a stream of compressedSize
// bytes; an empty stream still has DISK1.CMP.
std::uint32_t volumesFor(std::uint64_t compressedSize, std::uint64_t volumeSize);
// The message for a stream that needs more than MAX_VOLUMES volumes of
// volumeSize: how many it needs and the smallest volumeSize that fits.
std::string tooManyVolumes(std::uint64_t compressedSize, std::uint64_t volumeSize);

} // namespace orvanta
