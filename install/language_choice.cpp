#include "install/language_choice.h"

namespace orvanta {

namespace {

// The choice over any list of sets; langIdAt(i) is the i-th set's LANGID.
template <typename LangIdAt>
std::size_t chooseIndex(std::uint16_t userLangId, std::size_t count, LangIdAt langIdAt) {
    for (std::size_t i = 0; i < count; ++i)
        if (langIdAt(i) == userLangId)
            return i;
    const std::uint16_t language = primaryLanguage(userLangId);
    // A LANGID of no language (LANG_NEUTRAL) matches no set by its language.
    if (language == 0)
        return 0;
    std::size_t sameLanguage = count;
    for (std::size_t i = 0; i < count; ++i) {
        if (primaryLanguage(langIdAt(i)) != language)
            continue;
        if (subLanguage(langIdAt(i)) == 0)
            return i;
        if (sameLanguage == count)
            sameLanguage = i;
    }
    return sameLanguage == count ? 0 : sameLanguage;
}

} // namespace

std::size_t chooseLanguageSet(std::uint16_t userLangId, const std::uint16_t *setLangIds,
                              std::size_t count) {
    return chooseIndex(userLangId, count, [setLangIds](std::size_t i) { return setLangIds[i]; });
}

const LanguageSet *chooseLanguage(const LanguageRecord &record, std::uint16_t userLangId) {
    if (record.state != LanguageRecordState::Present || record.sets.empty())
        return nullptr;
    const std::vector<LanguageSet> &sets = record.sets;
    return &sets[chooseIndex(userLangId, sets.size(),
                             [&sets](std::size_t i) { return sets[i].langId; })];
}

} // namespace orvanta
