/*
 * Checks how the end of an installer run becomes a status. Each table row gives an end and an
 * extraction report, and setupStatus is asked twice, once for interactive and once for silent
 * mode. The other tests pin the numeric value of the statuses and the text extractionProblem makes
 * from a report.
 */
#include "extract/setup_status.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using Outcome = ExtractionReport::Outcome;

// One end with its report, and the status expected in each mode. The outcome and wrongVolume are
// copied into the report.
struct StatusCase {
    InstallerEnd end;
    Outcome outcome;
    std::int32_t wrongVolume;
    SetupStatus interactive;
    SetupStatus silent;
};

// The two Cancelled rows differ only in wrongVolume: with 0 the mode decides between Cancelled and
// Failed, with 2 both modes give Damaged.
const StatusCase CASES[] = {
    {InstallerEnd::Installed, Outcome::Complete, 0, SetupStatus::Installed, SetupStatus::Installed},
    {InstallerEnd::SetupDataUnreadable, Outcome::Complete, 0, SetupStatus::Damaged,
     SetupStatus::Damaged},
    // Interactive: the user cancelled MAIN; silent: the folder was not made.
    {InstallerEnd::DirectoryNotChosen, Outcome::Complete, 0, SetupStatus::Cancelled,
     SetupStatus::Failed},
    // A refused disk prompt: the user's choice, or in silent mode a volume
    // that is not there.
    {InstallerEnd::ExtractionUnfinished, Outcome::Cancelled, 0, SetupStatus::Cancelled,
     SetupStatus::Failed},
    {InstallerEnd::ExtractionUnfinished, Outcome::Cancelled, 2, SetupStatus::Damaged,
     SetupStatus::Damaged},
    {InstallerEnd::ExtractionUnfinished, Outcome::CrcDiffers, 0, SetupStatus::Damaged,
     SetupStatus::Damaged},
    {InstallerEnd::ExtractionUnfinished, Outcome::EntryUnsafe, 0, SetupStatus::Damaged,
     SetupStatus::Damaged},
    {InstallerEnd::ExtractionUnfinished, Outcome::StagingWriteFailed, 0, SetupStatus::Failed,
     SetupStatus::Failed},
    {InstallerEnd::ExtractionUnfinished, Outcome::EntryFailed, 0, SetupStatus::Failed,
     SetupStatus::Failed},
    {InstallerEnd::ExtractionUnfinished, Outcome::DirectoryFailed, 0, SetupStatus::Failed,
     SetupStatus::Failed},
    {InstallerEnd::NoWindow, Outcome::Complete, 0, SetupStatus::Failed, SetupStatus::Failed},
    {InstallerEnd::TemplateMissing, Outcome::Complete, 0, SetupStatus::Failed, SetupStatus::Failed},
    {InstallerEnd::Exception, Outcome::Complete, 0, SetupStatus::Failed, SetupStatus::Failed},
};

TEST(SetupStatus, EachEndHasTheTablesStatus) {
    for (const StatusCase &c : CASES) {
        SCOPED_TRACE(static_cast<int>(c.end));
        SCOPED_TRACE(static_cast<int>(c.outcome));
        // A new report per row, so no field carries over from the row before.
        ExtractionReport report;
        report.outcome = c.outcome;
        report.wrongVolume = c.wrongVolume;
        EXPECT_EQ(setupStatus(c.end, report, false), c.interactive);
        EXPECT_EQ(setupStatus(c.end, report, true), c.silent);
    }
}

// The help text lists the same numbers, 0 to 4, so a status that changes its number must change
// there too.
TEST(SetupStatus, StatusNumbersAreTheToolsOnes) {
    EXPECT_EQ(static_cast<int>(SetupStatus::Installed), 0);
    EXPECT_EQ(static_cast<int>(SetupStatus::Failed), 1);
    EXPECT_EQ(static_cast<int>(SetupStatus::BadCommandLine), 2);
    EXPECT_EQ(static_cast<int>(SetupStatus::Cancelled), 3);
    EXPECT_EQ(static_cast<int>(SetupStatus::Damaged), 4);
}

TEST(SetupStatus, AnUnfinishedRunIsWordedWithItsFile) {
    ExtractionReport report;
    report.outcome = Outcome::CrcDiffers;
    report.path = "C:\\App\\DATA.BIN";
    // rfind with position 0 can match only at the start, so this tests for a prefix and leaves the
    // rest of the wording free.
    EXPECT_EQ(extractionProblem(report).rfind("C:\\App\\DATA.BIN: CRC differs", 0), 0u);
    report.outcome = Outcome::Complete;
    // The path is still set here; a complete run gives no text all the same.
    EXPECT_EQ(extractionProblem(report), "");
}

} // namespace
} // namespace orvanta
