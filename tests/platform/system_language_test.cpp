// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/device/SystemLanguage.h"

namespace gorlanth {
namespace {

TEST(SystemLanguageTest, NamesTheLanguageOfALocale) {
    struct Case {
        const char* locale;
        const char* language;
    };
    // Region, charset and modifier leave the answer alone, '-' separates as well as '_', and RU_ru
    // shows that case is ignored. An empty locale counts as English, but an unrecognised one is
    // Unknown.
    const Case cases[] = {
        {"ru_RU.UTF-8", "Russian"},
        {"uk_UA", "Ukrainian"},
        {"be_BY.UTF-8@latin", "Belarusian"},
        {"de", "German"},
        {"de-AT", "German"},
        {"en_US.UTF-8", "English"},
        {"en", "English"},
        {"pt_BR", "Portuguese"},
        {"zh_CN.GB2312", "Chinese"},
        {"nb_NO", "Norwegian"},
        {"iw_IL", "Hebrew"},
        {"RU_ru", "Russian"},
        {"C", "English"},
        {"C.UTF-8", "English"},
        {"POSIX", "English"},
        {"", "English"},
        {"xx_YY", "Unknown"},
        {"klingon", "Unknown"},
    };
    for (const auto& c : cases) EXPECT_EQ(SystemLanguageFromLocale(c.locale), c.language) << c.locale;
}

TEST(SystemLanguageTest, TakesTheFirstOfLcAllLcMessagesAndLangThatIsSet) {
    struct Case {
        std::map<std::string, std::string> env;
        const char* language;
    };
    const Case cases[] = {
        {{{"LC_ALL", "uk_UA.UTF-8"}, {"LC_MESSAGES", "de_DE"}, {"LANG", "ru_RU"}}, "Ukrainian"},
        {{{"LC_ALL", ""}, {"LC_MESSAGES", "de_DE"}, {"LANG", "ru_RU"}}, "German"},
        {{{"LANG", "be_BY.UTF-8"}}, "Belarusian"},
        // The number conventions do not say which language the player reads.
        {{{"LC_NUMERIC", "ru_RU"}, {"LANG", "en_GB"}}, "English"},
        {{}, "English"},
    };
    for (const auto& c : cases) {
        // Keeps unset (null) apart from set but empty, as getenv does. The second case needs this:
        // its LC_ALL is "", which must be passed over for de_DE.
        auto getEnv = [&](const char* name) -> const char* {
            auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        };
        EXPECT_EQ(SystemLanguageFromEnvironment(getEnv), c.language) << c.language;
    }
}

}  // namespace
}  // namespace gorlanth
