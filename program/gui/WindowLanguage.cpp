#include "WindowLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "JobTexts.h"

namespace torv::gui {

bool UseWindowLanguage(torv::Language language) {
    static QTranslator windows;
    static QTranslator qtDialogs;
    for (QTranslator* translator : {&windows, &qtDialogs})
        QCoreApplication::removeTranslator(translator);
    torv::UseLanguage(language, torv::JobTextDomain);
    // The windows are written in Japanese and Qt's dialogs in English: each needs a
    // translation only in the other language.
    const bool loaded =
        language == torv::Language::Japanese
            ? qtDialogs.load("qtbase_ja", QLibraryInfo::path(QLibraryInfo::TranslationsPath))
            : windows.load("torvtool_en", QCoreApplication::applicationDirPath() +
                                              "/../share/torvtool/translations");
    if (loaded)
        QCoreApplication::installTranslator(language == torv::Language::Japanese ? &qtDialogs
                                                                                 : &windows);
    return loaded;
}

}  // namespace torv::gui
