#include <gtest/gtest.h>

#include "ImageFile.h"
#include "SystemServices.h"
#include "TestFiles.h"

namespace torv {
namespace {

// A private runtime directory for one test, as the library and programs expect it.
class SystemServicesTest : public ::testing::Test {
  protected:
    const testing::PrivateRuntimeDirectory runtimeDirectory;
    const std::filesystem::path& runtime = runtimeDirectory.path();
    SystemServices services;
};

TEST_F(SystemServicesTest, LoadsTheTemporaryBitmapButNeverThroughALink) {
    Picture picture(4, 3);
    for (size_t i = 0; i < picture.bytes.size(); ++i)
        picture.bytes[i] = static_cast<uint8_t>(i * 9);
    const std::filesystem::path elsewhere = runtime / "elsewhere.bmp";
    ASSERT_TRUE(WriteBmp(picture, elsewhere));

    std::filesystem::path temp;
    Picture loaded;
    std::filesystem::create_symlink(elsewhere, runtime / "chtemp.bmp");
    EXPECT_FALSE(services.LoadTempBitmap(loaded, &temp));
    EXPECT_EQ(temp, runtime / "chtemp.bmp");

    std::filesystem::remove(runtime / "chtemp.bmp");
    std::filesystem::rename(elsewhere, runtime / "chtemp.bmp");
    EXPECT_TRUE(services.LoadTempBitmap(loaded, &temp));
    EXPECT_EQ(loaded, picture);
}

TEST_F(SystemServicesTest, CreatesMissingParentsAndReportsWhatItCannotCreate) {
    EXPECT_TRUE(services.CreateDirectories(runtime / "a/b//c/"));
    EXPECT_TRUE(std::filesystem::is_directory(runtime / "a/b/c"));
    EXPECT_TRUE(services.CreateDirectories(runtime / "a/b/c/"));  // already there
    ASSERT_TRUE(WriteBmp(Picture(1, 1), runtime / "file"));
    EXPECT_FALSE(services.CreateDirectories(runtime / "file/d/"));
    EXPECT_FALSE(services.CreateDirectories(runtime / "file"));
}

}  // namespace
}  // namespace torv
