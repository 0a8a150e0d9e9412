/*
 * Turns the way an installation ended into an exit status, a message line and a status name. The
 * status comes first from the sequence's end; only an unfinished extraction makes the report
 * count, its refused volume before its outcome. All three functions only read their arguments and
 * share no state, so they can be called in any order. Values that no case names fall through to a
 * general failure.
 */
#include "extract/setup_status.h"

#include "platform/platform.h"

namespace orvanta {

SetupStatus setupStatus(InstallerEnd end, const ExtractionReport &report, bool silent) {
    using Outcome = ExtractionReport::Outcome;
    switch (end) {
    case InstallerEnd::Installed:
        return SetupStatus::Installed;
    case InstallerEnd::SetupDataUnreadable:
        return SetupStatus::Damaged;
    case InstallerEnd::DirectoryNotChosen:
        // With silent true, an unchosen folder gives exit status 1; with it false, the same end
        // gives 3.
        return silent ? SetupStatus::Failed : SetupStatus::Cancelled;
    case InstallerEnd::ExtractionUnfinished:
        // A volume that is there but differs from the package's record was
        // refused before anything else could go wrong.
        if (report.wrongVolume != 0)
            return SetupStatus::Damaged;
        switch (report.outcome) {
        case Outcome::Cancelled:
            return silent ? SetupStatus::Failed : SetupStatus::Cancelled;
        case Outcome::EntryUnsafe:
        case Outcome::CrcDiffers:
            return SetupStatus::Damaged;
        // Takes every outcome not named above, including ones added later. StagingWriteFailed, for
        // instance, gives Failed, exit status 1.
        default:
            return SetupStatus::Failed;
        }
    case InstallerEnd::NoWindow:
    case InstallerEnd::TemplateMissing:
    case InstallerEnd::Exception:
        break;
    }
    return SetupStatus::Failed;
}

std::string extractionProblem(const ExtractionReport &report) {
    using Outcome = ExtractionReport::Outcome;
    // Empty when the report carries no system code, so the messages below can append it without a
    // test. The refusals decided by rule, such as LinkNotFollowed, leave it out.
    const std::string why =
        report.errorCode != 0 ? " (" + platform::systemErrorText(report.errorCode) + ")" : "";
    switch (report.outcome) {
    case Outcome::Complete:
        return "";
    case Outcome::Cancelled:
        // A refused disk prompt clears the same abort flag as a cancel, so only wrongVolume can
        // tell a differing volume apart here.
        return report.wrongVolume != 0 ? "stopped at a volume that is not the package's"
                                       : "cancelled, or a volume was not found";
    case Outcome::StagingFailed:
        return report.path + ": cannot create the staging file" + why;
    case Outcome::StagingWriteFailed:
        return report.path + ": cannot write the staging file" + why;
    case Outcome::EntryUnsafe:
        return report.path + ": the target leaves the installation folder; nothing was written";
    case Outcome::DirectoryFailed:
        return report.path + ": cannot create the folder" + why;
    case Outcome::EntryFailed:
        return report.path + ": cannot write" + why;
    case Outcome::SplitFailed:
        return report.path + ": cannot read back the staging file" + why;
    case Outcome::LinkNotFollowed:
        return report.path + ": is a symbolic link; not followed";
    case Outcome::ReadOnlyKept:
        return report.path + ": is read-only; not replaced";
    case Outcome::CrcDiffers:
        return report.path + ": CRC differs from the package's record; the file was not written";
    case Outcome::FileInTheWay:
        return report.path + ": is a file where the package needs a folder";
    case Outcome::FolderInTheWay:
        return report.path + ": is a folder where the package writes a file";
    }
    // The switch has no default, so a compiler that checks enum switches can point out an outcome
    // without a message; such a value still gets this text.
    return "the extraction did not finish";
}

// Returns string literals, which stay valid for the whole run and are not to be freed.
const char *statusName(SetupStatus status) {
    switch (status) {
    case SetupStatus::Installed:
        return "installed";
    case SetupStatus::Failed:
        return "failed";
    case SetupStatus::BadCommandLine:
        return "bad command line";
    case SetupStatus::Cancelled:
        return "cancelled";
    case SetupStatus::Damaged:
        return "damaged or unsafe package";
    }
    return "failed";
}

} // namespace orvanta
