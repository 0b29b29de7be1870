#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <cstdlib>
#include <functional>

#include "IntervalDialog.h"
#include "JobTexts.h"
#include "MainWindow.h"
#include "SaveAllDialog.h"
#include "WindowLanguage.h"

namespace torv::testing {
namespace {

// Windows made after this speak the language of `locale`, as at the program's start.
bool UseLocale(const char* locale) {
    setenv("LC_ALL", locale, 1);
    unsetenv("LANGUAGE");
    return gui::UseWindowLanguage(LanguageOf(LocaleVariablesOfEnvironment()));
}

// What a user reads in each window, Japanese and English side by side.
struct Windows {
    gui::MainWindow main;
    gui::SaveAllDialog saveAll;
    gui::IntervalDialog interval;
};

TEST(WindowLanguageTest, AJapaneseLocaleShowsJapaneseAndAnyOtherEnglishThroughout) {
    struct Row {
        std::function<QString(Windows&)> text;
        QString japanese;
        QString english;
    };
    const Row rows[] = {
        {[](Windows& w) { return w.main.saveAllButton->text(); },
         "カメラ内画像をフォルダに連続セーブ", "Save all pictures in the camera to a folder"},
        {[](Windows& w) { return w.saveAll.titleLabel->text(); }, "カメラ内の画像を保存します",
         "Save camera pictures"},
        {[](Windows& w) { return w.saveAll.browseButton->text(); }, "参照...", "Browse..."},
        {[](Windows& w) { return w.saveAll.bmpRadio->text(); }, "Windowsビットマップ",
         "Windows bitmap"},
        {[](Windows& w) { return w.saveAll.qualityLabel->text(); }, "圧縮率：90%", "Quality: 90%"},
        {[](Windows& w) { return w.saveAll.runButton->text(); }, "実行", "Run"},
        {[](Windows& w) { return w.interval.intervalLabel->text(); }, "20秒", "20 s"},
        {[](Windows& w) { return w.interval.startStopButton->text(); }, "撮影開始", "Start"},
        // The jobs' texts, shown in the progress window and the message boxes.
        {[](Windows&) { return QString::fromStdString(ProgressText(3, 12)); },
         "3/12枚目を処理中...", "Processing picture 3 of 12..."},
        {[](Windows&) { return QString::fromUtf8(JobText(CameraNotFoundText)); },
         "カメラが見つかりません", "No camera found"},
        // Qt's own folder chooser, asked for its text rather than made: its file system
        // watcher's thread would read the environment that the next locale changes.
        {[](Windows&) { return QCoreApplication::translate("QFileDialog", "Look in:"); },
         "アドレス:", "Look in:"},
    };
    for (const char* locale : {"ja_JP.UTF-8", "en_US.UTF-8", "de_DE.UTF-8"}) {
        ASSERT_TRUE(UseLocale(locale)) << locale;
        const bool japanese = locale[0] == 'j';
        Windows windows;
        // As read: a mnemonic's marker only underlines its letter.
        for (const Row& row : rows)
            EXPECT_EQ(row.text(windows).remove('&').toStdString(),
                      (japanese ? row.japanese : row.english).toStdString())
                << locale;
        for (auto [label, slider] :
             {std::pair{windows.saveAll.qualityLabel, windows.saveAll.qualitySlider},
              std::pair{windows.interval.qualityLabel, windows.interval.qualitySlider}}) {
            slider->setValue(100);  // the widest read-out
            EXPECT_FALSE(label->geometry().intersects(slider->geometry())) << locale;
        }
    }
    UseLocale("ja_JP.UTF-8");  // as the other tests of this program expect
}

}  // namespace
}  // namespace torv::testing
