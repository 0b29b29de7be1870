// torv in a Linux photo workflow, against a real torv-camera: the Exif tags other
// programs read from our JPEG files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <nlohmann/json.hpp>

#include "EndToEndFixture.h"
#include "FakeJob.h"
#include "IntervalShooting.h"
#include "JobTexts.h"
#include "SystemServices.h"

namespace torv::testing {
namespace {

using nlohmann::json;

// The tags exiftool reads from each file, in the files' order.
json ExifToolTags(const std::vector<std::filesystem::path>& files) {
    std::string command =
        "exiftool -j -n -Model -Software -ExifImageWidth -ExifImageHeight -DateTimeOriginal "
        "-SubSecTimeOriginal -OffsetTimeOriginal";
    for (const auto& file : files) command += " '" + file.string() + "'";
    std::FILE* pipe = popen(command.c_str(), "r");
    std::string text;
    char chunk[4096];
    while (size_t got = std::fread(chunk, 1, sizeof chunk, pipe)) text.append(chunk, got);
    pclose(pipe);
    return json::parse(text);
}

// The moment an interval shot's name gives ("YYYY年MM月DD日hh時mm分ss秒mmm.jpg"), with
// the offset from UTC its tags claim.
LocalTime MomentOfName(const std::filesystem::path& file, int utcOffsetMinutes) {
    LocalTime time;
    std::sscanf(file.filename().c_str(), "%4d年%2d月%2d日%2d時%2d分%2d秒%3d", &time.year,
                &time.month, &time.day, &time.hour, &time.minute, &time.second, &time.millisecond);
    time.utcOffsetMinutes = utcOffsetMinutes;
    return time;
}

int OffsetMinutes(const std::string& offset) {
    int hours = 0, minutes = 0;
    std::sscanf(offset.c_str() + 1, "%d:%d", &hours, &minutes);
    return (offset[0] == '-' ? -1 : 1) * (hours * 60 + minutes);
}

class NoPauseServices : public SystemServices {
  public:
    void Sleep(std::chrono::milliseconds) override {}
};

TEST_F(EndToEndTest, JpegsTellCameraProgramAndSizeAndIntervalShotsTheirMoment) {
    ASSERT_TRUE(camera.Start());
    TakePictures(1);
    ASSERT_EQ(RunTorv("save-all " + (output / "plain").string()), 0) << Stderr();
    ASSERT_EQ(RunTorv("save-all --sxga " + (output / "sxga").string()), 0) << Stderr();
    NoPauseServices services;
    Log log;
    FakeIntervalView view(log);
    view.directory = (output / "interval").string();
    IntervalShooting run(services, view);
    run.StartStop();
    ASSERT_EQ(run.Step(), StepOutcome::Saved);
    const std::filesystem::path shot = FilesIn(output / "interval").at(0);

    const json tags = ExifToolTags(
        {RunFolderFiles(output / "plain").at(0), RunFolderFiles(output / "sxga").at(0), shot});
    ASSERT_EQ(tags.size(), 3u);
    const int widths[] = {640, 1280, 640};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(tags[i].dump());
        EXPECT_EQ(tags[i].value("Model", ""), "TORV");
        EXPECT_EQ(tags[i].value("Software", ""), SoftwareName());
        EXPECT_EQ(tags[i].value("ExifImageWidth", 0), widths[i]);
        EXPECT_EQ(tags[i].value("ExifImageHeight", 0), widths[i] * 3 / 4);
        EXPECT_EQ(tags[i].contains("DateTimeOriginal"), i == 2);  // the camera keeps no date
    }

    const json& dated = tags[2];
    const LocalTime named =
        MomentOfName(shot, OffsetMinutes(dated.value("OffsetTimeOriginal", "")));
    char date[32];
    std::snprintf(date, sizeof date, "%04d:%02d:%02d %02d:%02d:%02d", named.year, named.month,
                  named.day, named.hour, named.minute, named.second);
    EXPECT_EQ(dated.value("DateTimeOriginal", ""), date);
    const json& subSecond = dated["SubSecTimeOriginal"];  // "008" may come as a number
    EXPECT_EQ(std::stoi(subSecond.is_string() ? subSecond.get<std::string>() : subSecond.dump()),
              named.millisecond);
    struct stat status {};
    ASSERT_EQ(stat(shot.c_str(), &status), 0);
    const auto since = InstantOf(named).time_since_epoch();
    EXPECT_EQ(status.st_mtim.tv_sec, std::chrono::floor<std::chrono::seconds>(since).count());
    EXPECT_EQ(status.st_mtim.tv_nsec / 1000000, named.millisecond);
}

}  // namespace
}  // namespace torv::testing
