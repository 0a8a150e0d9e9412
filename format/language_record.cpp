/*
 * Writes and reads the language record. Both readers go through findRecord, which walks back from
 * the block footer by footer and differs between them only in the read callback: a copy from
 * memory or a seek and read in the file. Once it has the body, decodeBody checks checksum, magic
 * and version, and decodeSets takes the sets apart with a bounds check before each read. When no
 * language footer is reached, the record stays as it was passed; after that, a failure ends in
 * markDamaged. Encoding relies on sets that languageSetProblem has accepted.
 */
#include "format/language_record.h"

#include <cstring>

#include "format/crc32.h"

namespace orvanta {

namespace {

const char BODY_MAGIC[4] = {'O', 'R', 'V', 'L'};
const char FOOTER_MAGIC[8] = {'O', 'R', 'V', 'L', 'A', 'N', 'G', 'S'};
// The records that lie between this one and the block, nearest the block
// first; each may be missing.
const char *const RECORDS_BEHIND[] = {"ORVCHECK", "ORVUNINS"};
// Magic, version and number of sets, 4 bytes each.
constexpr std::size_t BODY_HEADER = 12;
// 64 sets of 21 full texts fill about 690 KB; a larger length is damage, not
// a reason to read that much.
constexpr std::uint32_t MAX_BODY = 1u << 20;

void putU32(std::vector<std::uint8_t> &out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void putU16(std::vector<std::uint8_t> &out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

std::uint32_t getU32(const std::uint8_t *bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// The low byte comes first: 07 04 gives 0x0407.
std::uint16_t getU16(const std::uint8_t *bytes) {
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

// The ranges are spelled out so that the locale has no say, as it would with isalnum.
bool tagCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

bool badTag(const std::string &tag) {
    if (tag.empty() || tag.size() > MAX_LANGUAGE_TAG)
        return true;
    for (const char c : tag)
        if (!tagCharacter(c))
            return true;
    return false;
}

// Sets are appended while decoding goes on, so those read before the fault are dropped here; a
// damaged record never offers part of its texts.
void markDamaged(LanguageRecord &record, const char *problem) {
    record.state = LanguageRecordState::Damaged;
    record.problem = problem;
    record.sets.clear();
}

// Reads the sets of a version 1 body from at; false when they do not fill
// the body exactly.
bool decodeSets(const std::uint8_t *body, std::size_t size, std::uint32_t count,
                LanguageRecord &record) {
    // at never passes size, which keeps the subtractions below from wrapping; each check must
    // therefore come before the step it covers.
    std::size_t at = BODY_HEADER;
    for (std::uint32_t number = 0; number < count; ++number) {
        LanguageSet set;
        // With at 12 and size 20, 7 bytes follow the length byte, so a tag length of 8 is refused.
        // Testing at first keeps body[at] inside the body.
        if (at >= size || size - at - 1 < body[at])
            return false;
        set.tag.assign(reinterpret_cast<const char *>(body + at + 1), body[at]);
        at += 1u + body[at];
        // The fixed part of a set: two bytes each for langId and codePage, and one for the number
        // of texts.
        if (size - at < 5)
            return false;
        set.langId = getU16(body + at);
        set.codePage = getU16(body + at + 2);
        // texts is an array of fixed size, so another count could not be stored in it.
        if (body[at + 4] != LANGUAGE_TEXT_COUNT)
            return false;
        at += 5;
        for (std::u16string &text : set.texts) {
            // The length counts units of two bytes, hence the halving: 7 bytes left hold 3 units
            // at most.
            if (at >= size || (size - at - 1) / 2 < body[at])
                return false;
            const std::size_t units = body[at++];
            text.resize(units);
            for (std::size_t i = 0; i < units; ++i, at += 2)
                text[i] = getU16(body + at);
        }
        record.sets.push_back(std::move(set));
    }
    // Bytes left over after the last set make the body invalid too.
    return at == size;
}

void decodeBody(const std::uint8_t *body, std::uint32_t size, std::uint32_t crc,
                LanguageRecord &record) {
    if (crc32Update(0, body, size) != crc)
        return markDamaged(record, "its checksum differs");
    if (size < 8 || std::memcmp(body, BODY_MAGIC, sizeof BODY_MAGIC) != 0)
        return markDamaged(record, "it does not begin with its magic");
    record.version = getU32(body + 4);
    // Returns before the number of sets is read, as a later version promises to keep only the
    // first 8 bytes.
    if (record.version > LANGUAGE_RECORD_VERSION) {
        record.state = LanguageRecordState::NewerVersion;
        return;
    }
    if (record.version == 0 || size < BODY_HEADER)
        return markDamaged(record, "its header is not valid");
    const std::uint32_t count = getU32(body + 8);
    if (count == 0 || count > MAX_LANGUAGE_SETS)
        return markDamaged(record, "its number of sets is not valid");
    if (!decodeSets(body, size, count, record))
        return markDamaged(record, "its sets do not fit its length");
    // decodeSets takes a tag of any length that fits the body, so the rule for tags is applied
    // here, the same one that languageSetProblem applies before writing.
    for (const LanguageSet &set : record.sets)
        if (badTag(set.tag))
            return markDamaged(record, "a set's tag is not a language tag");
    record.state = LanguageRecordState::Present;
}

// The walk from the block back over the records behind this one to its
// footer. read(offset, size, out) reads bytes of the file before the block;
// offsets count from the file's start, end is where the block begins.
template <typename Read> void findRecord(std::uint64_t end, Read read, LanguageRecord &record) {
    std::uint8_t footer[LANGUAGE_FOOTER_SIZE];
    if (end < LANGUAGE_FOOTER_SIZE || !read(end - LANGUAGE_FOOTER_SIZE, sizeof footer, footer))
        return;
    // Each kind is stepped over at most once, in this order. A magic that does not match leaves
    // the footer in place for the next comparison, which is how a missing record is passed by.
    for (const char *magic : RECORDS_BEHIND) {
        if (std::memcmp(footer + 8, magic, 8) != 0)
            continue;
        // Their own readers judge those records; a length that cannot be
        // followed leaves nothing to find behind it.
        const std::uint64_t skip = LANGUAGE_FOOTER_SIZE + std::uint64_t{getU32(footer + 4)};
        // With end at 10000 and a body of 60 bytes, skip is 76 and the next footer must end at
        // 9924. The sum is made in 64 bits, because in 32 a length of 0xFFFFFFF0 would give a skip
        // of 0.
        if (skip > end)
            return;
        end -= skip;
        if (end < LANGUAGE_FOOTER_SIZE || !read(end - LANGUAGE_FOOTER_SIZE, sizeof footer, footer))
            return;
    }
    if (std::memcmp(footer + 8, FOOTER_MAGIC, sizeof FOOTER_MAGIC) != 0)
        return;
    const std::uint32_t length = getU32(footer + 4);
    // end is at least a footer's size here, since each read of a footer was preceded by that
    // check.
    if (length > end - LANGUAGE_FOOTER_SIZE || length > MAX_BODY)
        return markDamaged(record, "its length points before the start of the file");
    std::vector<std::uint8_t> body(length);
    if (!read(end - LANGUAGE_FOOTER_SIZE - length, length, body.data()))
        return markDamaged(record, "it cannot be read");
    decodeBody(body.data(), length, getU32(footer), record);
}

} // namespace

std::string languageSetProblem(const LanguageSet &set) {
    if (badTag(set.tag))
        return "the tag \"" + set.tag + "\" is not 1 to 15 letters, digits and '-'";
    // The limit comes from the single length byte in front of each text.
    for (const std::u16string &text : set.texts)
        if (text.size() > 255)
            return "a text of " + std::to_string(text.size()) + " UTF-16 units is longer than 255";
    return "";
}

// The lengths are cut to one byte without a check, so the sets must have passed
// languageSetProblem: a text of 256 units would get the length 0. A single set with the tag "de"
// and empty texts takes 29 bytes, which makes a body of 41 and 57 with the footer.
std::vector<std::uint8_t> encodeLanguageRecord(const std::vector<LanguageSet> &sets) {
    std::vector<std::uint8_t> out(BODY_MAGIC, BODY_MAGIC + sizeof BODY_MAGIC);
    putU32(out, LANGUAGE_RECORD_VERSION);
    putU32(out, static_cast<std::uint32_t>(sets.size()));
    for (const LanguageSet &set : sets) {
        out.push_back(static_cast<std::uint8_t>(set.tag.size()));
        out.insert(out.end(), set.tag.begin(), set.tag.end());
        putU16(out, set.langId);
        putU16(out, set.codePage);
        out.push_back(static_cast<std::uint8_t>(LANGUAGE_TEXT_COUNT));
        for (const std::u16string &text : set.texts) {
            out.push_back(static_cast<std::uint8_t>(text.size()));
            for (const char16_t unit : text)
                putU16(out, static_cast<std::uint16_t>(unit));
        }
    }
    // Fixed before the footer goes in, as the checksum and length describe the body alone.
    const auto bodySize = static_cast<std::uint32_t>(out.size());
    putU32(out, crc32Update(0, out.data(), bodySize));
    putU32(out, bodySize);
    out.insert(out.end(), FOOTER_MAGIC, FOOTER_MAGIC + sizeof FOOTER_MAGIC);
    return out;
}

LanguageRecord decodeLanguageRecord(const std::uint8_t *bytesBefore, std::size_t size) {
    LanguageRecord record;
    findRecord(
        size,
        [&](std::uint64_t offset, std::size_t count, std::uint8_t *out) {
            // No bounds check is needed, because findRecord asks only for ranges that lie between
            // 0 and size.
            std::memcpy(out, bytesBefore + offset, count);
            return true;
        },
        record);
    return record;
}

void readLanguageRecord(platform::FileHandle file, std::uint32_t blockOffset,
                        LanguageRecord &record) {
    // Offsets from 2^31 on fail the signed seek; the block loader has refused them.
    if (blockOffset > 0x7FFFFFFFu)
        return;
    findRecord(
        blockOffset,
        [&](std::uint64_t offset, std::size_t count, std::uint8_t *out) {
            // A short read counts as a failure: while looking for footers it leaves the record as
            // it was, and for the body it means Damaged. The offset fits the signed seek, since it
            // lies below blockOffset.
            std::uint32_t got = 0;
            return platform::seekFile(file, static_cast<std::int32_t>(offset)) == 0 &&
                   platform::readFile(file, out, static_cast<std::uint32_t>(count), got) == 0 &&
                   got == count;
        },
        record);
}

} // namespace orvanta
