#pragma once
// Which of a package's language sets the installer speaks: the one for the
// user's UI language (GetUserDefaultUILanguage), chosen from the Windows
// language ids (LANGID) of the sets alone.

#include <cstddef>
#include <cstdint>

#include "format/language_record.h"

namespace orvanta {

// The primary language of a LANGID (its low 10 bits) and its sublanguage.
inline std::uint16_t primaryLanguage(std::uint16_t langId) {
    return langId & 0x3FF;
}
inline std::uint16_t subLanguage(std::uint16_t langId) {
    return langId >> 10;
}

// The index of the set to show for a user whose UI language is userLangId,
// among count sets with the language ids setLangIds, the block's own first:
//   1. a set of exactly that language and region (the whole LANGID);
//   2. else a set of the same primary language: one for the language alone
//      (sublanguage 0) before one of another region, else the first;
//   3. else 0, the block's own texts.
// count 0 gives 0 as well.
std::size_t chooseLanguageSet(std::uint16_t userLangId, const std::uint16_t *setLangIds,
                              std::size_t count);

// The set of a package's language record to show a user whose UI language is
// userLangId, chosen as above; nullptr when the record is not there or not
// sound, and the block's texts are shown as they are.
const LanguageSet *chooseLanguage(const LanguageRecord &record, std::uint16_t userLangId);

} // namespace orvanta
