// torvtool's save-all dialog against a real torv-camera, libVindel.so and files.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "CameraPictures.h"
#include "ImageFile.h"
#include "SaveAllDialog.h"

namespace torv::testing {
namespace {

using gui::SaveAllDialog;

TEST(DialogEndToEndTest, SaveAllDialogSavesEveryPictureAsDecoded) {
    EmulatorProcess camera;
    ASSERT_TRUE(camera.Start());
    TakePictures(2);
    SaveAllDialog dialog;
    QStringList messages;
    dialog.showMessage = [&](QWidget*, const QString& text, QMessageBox::Icon) {
        messages << text;
    };
    const std::filesystem::path output = camera.RuntimeDir() / "output";
    dialog.directoryEdit->setText(QString::fromStdString(output.string()));
    dialog.bmpRadio->click();
    dialog.runButton->click();

    EXPECT_TRUE(messages.isEmpty()) << messages.join("; ").toStdString();
    const std::vector<std::filesystem::path> files = FilesIn(dialog.LastResult().folder);
    ASSERT_EQ(files.size(), 2u);
    const std::vector<Picture> stored = DecodedStore(camera);
    for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(ReadImage(files[i]), stored[i]) << files[i];
}

}  // namespace
}  // namespace torv::testing
