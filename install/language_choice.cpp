#include "install/language_choice.h"

namespace orvanta {

std::size_t chooseLanguageSet(std::uint16_t userLangId, const std::uint16_t *setLangIds,
                              std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        if (setLangIds[i] == userLangId)
            return i;
    const std::uint16_t language = primaryLanguage(userLangId);
    // A LANGID of no language (LANG_NEUTRAL) matches no set by its language.
    if (language == 0)
        return 0;
    std::size_t sameLanguage = count;
    for (std::size_t i = 0; i < count; ++i) {
        if (primaryLanguage(setLangIds[i]) != language)
            continue;
        if (subLanguage(setLangIds[i]) == 0)
            return i;
        if (sameLanguage == count)
            sameLanguage = i;
    }
    return sameLanguage == count ? 0 : sameLanguage;
}

} // namespace orvanta
