#pragma once
// setup.exe's exit status when it was started with switches: the same table
// as the orvanta tool's, so that a deployment tool reads both alike.

#include <string>

#include "extract/extraction_run.h"
#include "install/installer_sequence.h"

namespace orvanta {

enum class SetupStatus {
    Installed = 0,
    Failed = 1,         // I/O, a folder not made, a file in use, a volume missing
    BadCommandLine = 2, // an unknown switch or a bad value
    Cancelled = 3,      // the user cancelled or refused a disk
    Damaged = 4         // a damaged, incomplete or unsafe package
};

// The status of an installation that ended as end says; report is the
// extraction's (read only for ExtractionUnfinished). In a silent run nobody
// cancels: a refused disk is a missing volume, and a folder not chosen is
// one that could not be made.
SetupStatus setupStatus(InstallerEnd end, const ExtractionReport &report, bool silent);

// One line in plain English on why the extraction ended unfinished, naming
// the file concerned; empty for a complete run.
std::string extractionProblem(const ExtractionReport &report);

const char *statusName(SetupStatus status);

} // namespace orvanta
