/*
 * Writes and reads the uninstall texts stored ahead of a package's setup data block. Both readers
 * go through findRecord and differ only in the callable that fetches bytes, so a buffer and an
 * open file are judged by the same rules. The search steps backwards from footer to body, and
 * decodeBody then checks the bytes before storing any text. The outcome is left in the record's
 * state; when no footer is found, the state stays as it was.
 */
#include "format/uninstall_record.h"

#include <algorithm>
#include <cstring>

#include "format/crc32.h"

namespace orvanta {

namespace {

const char BODY_MAGIC[4] = {'O', 'R', 'V', 'U'};
const char FOOTER_MAGIC[8] = {'O', 'R', 'V', 'U', 'N', 'I', 'N', 'S'};
const char INTEGRITY_FOOTER_MAGIC[8] = {'O', 'R', 'V', 'C', 'H', 'E', 'C', 'K'};
constexpr std::size_t BODY_HEADER = 12;
// Eight strings of 255 bytes fill 2060; a later version may add a few more,
// never megabytes. A larger length is damage, not a reason to read that much.
constexpr std::uint32_t MAX_BODY = 64u << 10;

// Indexed by UninstallText, so the order here must follow that enum.
const char *const TEXT_KEYS[UNINSTALL_TEXT_COUNT] = {
    "id", "displayName", "publisher", "version", "question", "done", "kept", "refused"};

void putU32(std::vector<std::uint8_t> &out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
// shifted into the sign bit.
std::uint32_t getU32(const std::uint8_t *bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// Keeps only the pointer, so problem must outlive the record; the callers pass string literals.
void markDamaged(UninstallRecord &record, const char *problem) {
    record.state = UninstallRecordState::Damaged;
    record.problem = problem;
}

void decodeBody(const std::uint8_t *body, std::uint32_t size, std::uint32_t crc,
                UninstallRecord &record) {
    if (crc32Update(0, body, size) != crc)
        return markDamaged(record, "its checksum differs");
    // Eight bytes cover the magic and version, enough to recognise a newer record before the full
    // 12-byte header is required.
    if (size < 8 || std::memcmp(body, BODY_MAGIC, sizeof BODY_MAGIC) != 0)
        return markDamaged(record, "it does not begin with its magic");
    record.version = getU32(body + 4);
    if (record.version > UNINSTALL_RECORD_VERSION) {
        record.state = UninstallRecordState::NewerVersion;
        return;
    }
    if (record.version == 0 || size < BODY_HEADER ||
        getU32(body + 8) != static_cast<std::uint32_t>(UNINSTALL_TEXT_COUNT))
        return markDamaged(record, "its header is not valid");
    std::size_t at = BODY_HEADER;
    for (std::string &text : record.texts) {
        // Testing at first keeps the subtraction from wrapping. With size 20 and at 12, seven
        // bytes follow the length byte: a length of 7 fits, 8 is damage.
        if (at >= size || size - at - 1 < body[at])
            return markDamaged(record, "its strings do not fit its length");
        // Texts are stored as they are read, so a record that turns out Damaged further on may
        // still hold some.
        text.assign(reinterpret_cast<const char *>(body + at + 1), body[at]);
        at += 1u + body[at];
    }
    if (at != size)
        return markDamaged(record, "its strings do not fit its length");
    if (!uninstallIdProblem(record.text(UNINSTALL_ID)).empty())
        return markDamaged(record, "its id cannot name a registry key");
    record.state = UninstallRecordState::Present;
}

// The walk from the block back over the integrity record to this record's
// footer. read(offset, size, out) reads bytes of the file before the block;
// offsets count from the file's start, end is where the block begins.
template <typename Read> void findRecord(std::uint64_t end, Read read, UninstallRecord &record) {
    std::uint8_t footer[UNINSTALL_FOOTER_SIZE];
    // Too few bytes or a failed footer read leaves the state alone instead of marking damage.
    if (end < UNINSTALL_FOOTER_SIZE || !read(end - UNINSTALL_FOOTER_SIZE, sizeof footer, footer))
        return;
    if (std::memcmp(footer + 8, INTEGRITY_FOOTER_MAGIC, 8) == 0) {
        // The integrity reader judges its own record; one whose length cannot
        // be followed leaves nothing to find behind it.
        const std::uint64_t skip = UNINSTALL_FOOTER_SIZE + std::uint64_t{getU32(footer + 4)};
        // The sum is 64-bit, so a length near 2^32 cannot wrap. With end 1000 and an integrity
        // body of 84, skip is 100 and the next footer is read at 884.
        if (skip > end)
            return;
        end -= skip;
        if (end < UNINSTALL_FOOTER_SIZE ||
            !read(end - UNINSTALL_FOOTER_SIZE, sizeof footer, footer))
            return;
    }
    if (std::memcmp(footer + 8, FOOTER_MAGIC, sizeof FOOTER_MAGIC) != 0)
        return;
    const std::uint32_t length = getU32(footer + 4);
    // end is at least 16 here, so the subtraction cannot wrap. The check must precede the
    // allocation, which takes its size from the file.
    if (length > end - UNINSTALL_FOOTER_SIZE || length > MAX_BODY)
        return markDamaged(record, "its length points before the start of the file");
    std::vector<std::uint8_t> body(length);
    if (!read(end - UNINSTALL_FOOTER_SIZE - length, length, body.data()))
        return markDamaged(record, "it cannot be read");
    decodeBody(body.data(), length, getU32(footer), record);
}

// Explicit ranges keep the answer independent of the locale and refuse bytes above 127 whether
// char is signed or not.
bool idCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

constexpr std::size_t MAX_ID = 64;

} // namespace

const char *uninstallTextKey(int text) {
    return text >= 0 && text < UNINSTALL_TEXT_COUNT ? TEXT_KEYS[text] : "";
}

// Takes only the texts from record; its state and version are ignored.
std::vector<std::uint8_t> encodeUninstallRecord(const UninstallRecord &record) {
    std::vector<std::uint8_t> out(BODY_MAGIC, BODY_MAGIC + sizeof BODY_MAGIC);
    putU32(out, UNINSTALL_RECORD_VERSION);
    putU32(out, UNINSTALL_TEXT_COUNT);
    for (const std::string &text : record.texts) {
        // The length must fit one byte: uncut, 256 would be stored as 0.
        const std::size_t length = std::min<std::size_t>(text.size(), 255);
        out.push_back(static_cast<std::uint8_t>(length));
        out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
    }
    // Taken before the footer is appended, so length and checksum cover the body alone. Eight
    // empty strings give a body of 20 bytes and 36 in all.
    const auto bodySize = static_cast<std::uint32_t>(out.size());
    putU32(out, crc32Update(0, out.data(), bodySize));
    putU32(out, bodySize);
    out.insert(out.end(), FOOTER_MAGIC, FOOTER_MAGIC + sizeof FOOTER_MAGIC);
    return out;
}

UninstallRecord decodeUninstallRecord(const std::uint8_t *bytesBefore, std::size_t size) {
    UninstallRecord record;
    findRecord(
        size,
        [&](std::uint64_t offset, std::size_t count, std::uint8_t *out) {
            // Needs no bounds check, because findRecord asks only for ranges that end at or before
            // size.
            std::memcpy(out, bytesBefore + offset, count);
            return true;
        },
        record);
    return record;
}

void readUninstallRecord(platform::FileHandle file, std::uint32_t blockOffset,
                         UninstallRecord &record) {
    // Offsets from 2^31 on fail the signed seek; the block loader has refused them.
    if (blockOffset > 0x7FFFFFFFu)
        return;
    // Pass a fresh record: one without a footer here keeps its earlier contents.
    findRecord(
        blockOffset,
        [&](std::uint64_t offset, std::size_t count, std::uint8_t *out) {
            std::uint32_t got = 0;
            // A short read counts as a failure, so a partly filled buffer is never decoded.
            return platform::seekFile(file, static_cast<std::int32_t>(offset)) == 0 &&
                   platform::readFile(file, out, static_cast<std::uint32_t>(count), got) == 0 &&
                   got == count;
        },
        record);
}

std::string uninstallIdProblem(const std::string &id) {
    if (id.empty())
        return "is empty";
    if (id.size() > MAX_ID)
        return "is over " + std::to_string(MAX_ID) + " characters";
    for (const char c : id)
        if (!idCharacter(c))
            return "holds '" + std::string(1, c) + "'; only letters, digits, '.', '_' and '-' fit";
    return "";
}

// Unfit characters are dropped, not replaced: "My App 2!" gives "MyApp2". Different names can
// therefore share an id.
std::string uninstallIdFromName(const std::string &name) {
    std::string id;
    for (const char c : name)
        if (idCharacter(c) && id.size() < MAX_ID)
            id += c;
    return id;
}

} // namespace orvanta
