/*
 * Checks how LanguageOf picks the message language from the locale variables. LC_ALL overrides
 * LC_MESSAGES, which overrides LANG. The first entry of LANGUAGE wins unless the chosen locale is
 * C or empty. Only a ja language code counts as Japanese.
 */
#include <gtest/gtest.h>

#include "MessageLanguage.h"

namespace torv {
namespace {

TEST(MessageLanguageTest, JapaneseOnlyWhereTheMessagesLocaleOrLanguageListSaysSo) {
    struct Case {
        LocaleVariables variables;
        Language expected;
    };
    // The fields are given by position as LANGUAGE, LC_ALL, LC_MESSAGES and LANG, the same order
    // the failure message prints them in.
    const Case cases[] = {
        {{"", "", "", "ja_JP.UTF-8"}, Language::Japanese},
        {{"", "", "", "ja_JP.eucJP"}, Language::Japanese},
        {{"", "", "", "ja"}, Language::Japanese},
        {{"", "", "", "en_US.UTF-8"}, Language::English},
        {{"", "", "", "de_DE.UTF-8"}, Language::English},
        {{"", "", "", "jam_JM"}, Language::English},  // Jamaican, not Japanese
        {{"", "", "", ""}, Language::English},
        {{"", "", "", "C"}, Language::English},
        {{"", "", "", "C.UTF-8"}, Language::English},
        {{"", "", "", "POSIX"}, Language::English},
        // LC_ALL before LC_MESSAGES before LANG.
        {{"", "en_US.UTF-8", "ja_JP.UTF-8", "ja_JP.UTF-8"}, Language::English},
        {{"", "", "ja_JP.UTF-8", "en_US.UTF-8"}, Language::Japanese},
        {{"", "C", "", "ja_JP.UTF-8"}, Language::English},
        // LANGUAGE's first choice, except under the C locale, where gettext ignores it.
        {{"ja:en", "", "", "en_US.UTF-8"}, Language::Japanese},
        {{"en:ja", "", "", "ja_JP.UTF-8"}, Language::English},
        {{"ja", "", "", "C"}, Language::English},
        {{"ja", "", "", ""}, Language::English},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LanguageOf(c.variables), c.expected)
            << "LANGUAGE=" << c.variables.language << " LC_ALL=" << c.variables.all
            << " LC_MESSAGES=" << c.variables.messages << " LANG=" << c.variables.lang;
}

}  // namespace
}  // namespace torv
