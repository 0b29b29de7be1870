// The one language of every text the programs show: Japanese under a Japanese locale,
// English under any other. The C and POSIX locales get English too: they are what
// scripts, services and bare consoles run under, whose output is often read as ASCII.
// Texts are looked up with gettext, in catalogues found in share/locale beside the
// program's own folder, in a build tree as in an installed one.
#pragma once

#include <string>

namespace torv {

enum class Language { Japanese, English };

// The environment variables that name the language of messages.
struct LocaleVariables {
    std::string language;  // LANGUAGE: a priority list, "ja:en"
    std::string all;       // LC_ALL
    std::string messages;  // LC_MESSAGES
    std::string lang;      // LANG
};

LocaleVariables LocaleVariablesOfEnvironment();

// As gettext reads them: the first locale variable set of LC_ALL, LC_MESSAGES and LANG,
// unless LANGUAGE names languages and that locale is not C or POSIX, where gettext
// ignores LANGUAGE.
Language LanguageOf(const LocaleVariables& variables);

// Makes gettext answer in `language` from now on, whether or not a locale of that
// language is installed, and binds `domain` to the program's catalogues (UTF-8 text).
// Call again for each further domain; the language of the last call holds.
void UseLanguage(Language language, const char* domain);

// Marks a text for its catalogue where it is defined, apart from where it is shown and
// translated.
consteval const char* Untranslated(const char* text) { return text; }

// A translated format filled in as by printf.
std::string Formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace torv
