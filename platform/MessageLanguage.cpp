#include "MessageLanguage.h"

#include <libintl.h>

#include <algorithm>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace torv {
namespace {

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

bool IsCLocale(std::string_view name) {
    return name == "C" || name == "POSIX" || name.starts_with("C.") || name.starts_with("POSIX.");
}

bool NamesJapanese(std::string_view name) {
    return name == "ja" || name.starts_with("ja_") || name.starts_with("ja.") ||
           name.starts_with("ja@");
}

// Catalogues lie in share/locale next to the program's folder: bin/../share/locale.
std::string CatalogueFolder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return (program.parent_path().parent_path() / "share" / "locale").string();
}

}  // namespace

LocaleVariables LocaleVariablesOfEnvironment() {
    return {Variable("LANGUAGE"), Variable("LC_ALL"), Variable("LC_MESSAGES"), Variable("LANG")};
}

Language LanguageOf(const LocaleVariables& variables) {
    std::string_view locale;
    for (const std::string* candidate : {&variables.all, &variables.messages, &variables.lang})
        if (!candidate->empty()) {
            locale = *candidate;
            break;
        }
    if (locale.empty() || IsCLocale(locale)) return Language::English;
    const std::string_view first =
        std::string_view(variables.language).substr(0, variables.language.find(':'));
    return NamesJapanese(first.empty() ? locale : first) ? Language::Japanese : Language::English;
}

void UseLanguage(Language language, const char* domain) {
    // gettext reads LANGUAGE only when the messages locale is not C; the locale the user
    // named may not be installed at all. C.UTF-8 is always there, and also lets the C
    // library's own texts (the system's reasons) come in Japanese.
    std::setlocale(LC_ALL, "");
    for (const int category : {LC_CTYPE, LC_MESSAGES})
        if (IsCLocale(std::setlocale(category, nullptr))) std::setlocale(category, "C.UTF-8");
    setenv("LANGUAGE", language == Language::Japanese ? "ja" : "en", 1);
    bindtextdomain(domain, CatalogueFolder().c_str());
    bind_textdomain_codeset(domain, "UTF-8");
}

std::string Formatted(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::va_list again;
    va_copy(again, arguments);
    std::string text(std::max(std::vsnprintf(nullptr, 0, format, arguments), 0), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    va_end(arguments);
    return text;
}

}  // namespace torv
