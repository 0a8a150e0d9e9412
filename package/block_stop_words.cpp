/*
 * Maps each reason a package walk can stop for to one clause of plain text. It reads just the
 * BlockStop fields that go with the reason: the system code for failed opens and reads, offsets
 * and sizes for a bad trailer, and the field or row number for a cut block.
 */
#include "package/block_stop_words.h"

#include "platform/platform.h"

namespace orvanta {

std::string blockStopWords(const BlockStop &stop) {
    using Reason = BlockStop::Reason;
    // Formatted ahead of the switch because both trailer cases print it.
    const std::string offset = std::to_string(stop.offset);
    switch (stop.reason) {
    case Reason::None:
        return {};
    case Reason::CannotOpen:
        return "cannot open (" + platform::systemErrorText(stop.systemCode) + ")";
    case Reason::LayoutUnreadable:
        return "cannot read (" + platform::systemErrorText(stop.systemCode) + ")";
    case Reason::NotProgram:
        return "not a setup program (not a Windows executable)";
    case Reason::NoPackage:
        return "a setup program with no package appended";
    case Reason::TooLarge:
        return "too large to be a package";
    case Reason::TrailerUnreadable:
        return "cannot read the trailer";
    case Reason::TrailerOutside:
        // Gives the offset with the file's length, so the mismatch can be seen from the message
        // alone.
        return "the trailer points outside the file (offset " + offset + ", file of " +
               std::to_string(stop.fileBytes) +
               " bytes): the file is cut short, or its trailer is damaged";
    case Reason::TrailerInProgram:
        return "the setup data block is cut short, or its trailer is damaged: the trailer "
               "points into the program (offset " +
               offset + ", the program ends at " + std::to_string(stop.imageEnd) + ")";
    case Reason::BlockUnreachable:
        return "cannot seek to the setup data block";
    case Reason::HeaderCut:
        return "the setup data block ends inside its header";
    case Reason::FieldCut:
        // A negative field stands for mainProgram, which comes before the text slots; field 3
        // gives "text slot 3", counted from 0.
        return "the setup data block ends inside " +
               (stop.field < 0 ? std::string("mainProgram")
                               : "text slot " + std::to_string(stop.field));
    case Reason::RowCut:
        return "file table row " + std::to_string(stop.row) + " is cut short by the trailer";
    case Reason::BlockCut:
        return "the setup data block is cut short";
    case Reason::BlockUnreadable:
        return "cannot read the setup data block (" + platform::systemErrorText(stop.systemCode) +
               ")";
    }
    // Reached only when reason holds a value outside the cases above.
    return {};
}

} // namespace orvanta
