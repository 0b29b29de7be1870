// torv in a Linux photo workflow, against a real torv-camera: the Exif tags other
// programs read from our JPEG files, JSON Lines for scripts, hooks, runs that end.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>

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
    // -j prints a JSON array with one object per file, in the order given. -n gives raw numbers
    // instead of formatted text, so widths compare as integers.
    std::string command =
        "exiftool -j -n -Model -Software -ExifImageWidth -ExifImageHeight -DateTimeOriginal "
        "-SubSecTimeOriginal -OffsetTimeOriginal";
    for (const auto& file : files) command += " '" + file.string() + "'";
    std::FILE* pipe = popen(command.c_str(), "r");
    std::string text;
    char chunk[4096];
    while (size_t got = std::fread(chunk, 1, sizeof chunk, pipe)) text.append(chunk, got);
    pclose(pipe);
    // json::parse throws on output that is not JSON, which fails the calling test.
    return json::parse(text);
}

// The moment an interval shot's name gives ("YYYY年MM月DD日hh時mm分ss秒mmm.jpg"), with
// the offset from UTC its tags claim.
LocalTime MomentOfName(const std::filesystem::path& file, int utcOffsetMinutes) {
    // The multibyte characters in the format must match the name byte for byte. The zero-padded
    // %3d after 秒 reads the milliseconds, so 008 gives 8.
    LocalTime time;
    std::sscanf(file.filename().c_str(), "%4d年%2d月%2d日%2d時%2d分%2d秒%3d", &time.year,
                &time.month, &time.day, &time.hour, &time.minute, &time.second, &time.millisecond);
    time.utcOffsetMinutes = utcOffsetMinutes;
    return time;
}

// The sign comes from the first character and the rest is read as hours:minutes, so "+09:00" gives
// 540 and "-05:30" gives -330.
int OffsetMinutes(const std::string& offset) {
    int hours = 0, minutes = 0;
    std::sscanf(offset.c_str() + 1, "%d:%d", &hours, &minutes);
    return (offset[0] == '-' ? -1 : 1) * (hours * 60 + minutes);
}

// Sleep does nothing, so the interval run below takes its shot without waiting.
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
    // The plain and interval files are 640 wide and the --sxga one 1280. Heights are three
    // quarters of that, 480 and 960.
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
    // The shot's name is read back with the offset its own tags claim, then printed in Exif's date
    // form to compare with DateTimeOriginal.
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
    // The file's modification time must equal the shot's moment to the millisecond. floor gives
    // whole seconds even before the epoch, and tv_nsec divided by a million gives the
    // milliseconds.
    const auto since = InstantOf(named).time_since_epoch();
    EXPECT_EQ(status.st_mtim.tv_sec, std::chrono::floor<std::chrono::seconds>(since).count());
    EXPECT_EQ(status.st_mtim.tv_nsec / 1000000, named.millisecond);
}

TEST_F(EndToEndTest, EnhanceCarriesTheShotsExifAndTimeIntoItsResult) {
    const LocalTime moment{2026, 3, 4, 5, 6, 7, 8, 540};
    std::filesystem::create_directories(output);
    const std::filesystem::path shot = output / "shot.jpg";
    const std::filesystem::path enhanced = output / "enhanced.jpg";
    // The source JPEG carries metadata for the chosen moment, so the enhanced copy has tags to
    // inherit.
    ASSERT_TRUE(WriteJpeg(CameraPicture(3), shot, 90, PictureMetadata(moment)));
    ASSERT_EQ(RunTorv("enhance --tone --sxga " + shot.string() + " " + enhanced.string()), 0)
        << Stderr();

    const json tags = ExifToolTags({shot, enhanced});
    ASSERT_EQ(tags.size(), 2u);
    // Model and the original-time tags are copied unchanged, Software becomes this program's name,
    // and --sxga doubles both pixel dimensions.
    for (const char* kept :
         {"Model", "DateTimeOriginal", "SubSecTimeOriginal", "OffsetTimeOriginal"})
        EXPECT_EQ(tags[1][kept], tags[0][kept]) << kept;
    EXPECT_EQ(tags[1]["Software"], SoftwareName());
    EXPECT_EQ(tags[1]["ExifImageWidth"], 2 * tags[0]["ExifImageWidth"].get<int>());
    EXPECT_EQ(tags[1]["ExifImageHeight"], 2 * tags[0]["ExifImageHeight"].get<int>());
    struct stat in {
    }, out{};
    ASSERT_EQ(stat(shot.c_str(), &in), 0);
    ASSERT_EQ(stat(enhanced.c_str(), &out), 0);
    // The source's modification time is carried over to the nanosecond.
    EXPECT_EQ(out.st_mtim.tv_sec, in.st_mtim.tv_sec);
    EXPECT_EQ(out.st_mtim.tv_nsec, in.st_mtim.tv_nsec);
}

// Every line of text as a JSON object.
std::vector<json> JsonLines(const std::string& text) {
    std::vector<json> objects;
    std::istringstream lines(text);
    // getline yields no empty last line when the text ends in a newline. Any line that is not JSON
    // makes parse throw.
    for (std::string line; std::getline(lines, line);) objects.push_back(json::parse(line));
    return objects;
}

TEST_F(EndToEndTest, JsonLinesTellStatusEverySavedPictureAndTheEnd) {
    ASSERT_TRUE(camera.Start());
    TakePictures(2);
    ASSERT_EQ(RunTorv("status --json"), 0) << Stderr();
    EXPECT_EQ(JsonLines(Stdout()),
              std::vector<json>{json::parse(
                  R"({"event":"status","camera":true,"pictures":2,"room":125,"exit":0})")});

    // A base directory with a newline in its name.
    const std::filesystem::path base = output / "line\nbreak";
    // Each object must stay on one line, so the newline in the path has to come out escaped. A raw
    // newline would split an object and make JsonLines throw.
    ASSERT_EQ(RunTorv("save-all --json --tone '" + base.string() + "'"), 0) << Stderr();
    std::vector<json> saved = JsonLines(Stdout());
    // Each picture is told as it begins, with the time left once the pace is known.
    std::vector<json> progress;
    // Progress lines are moved aside, leaving the two saved lines and the end line in order.
    std::erase_if(saved, [&](const json& line) {
        if (line["event"] != "progress") return false;
        progress.push_back(line);
        return true;
    });
    EXPECT_EQ(
        progress,
        (std::vector<json>{
            json::parse(R"({"event":"progress","number":1,"count":2,"seconds_left":null})"),
            json::parse(R"({"event":"progress","number":2,"count":2,"seconds_left":null})")}));
    const std::vector<std::filesystem::path> files = RunFolderFiles(base);
    ASSERT_EQ(saved.size(), 3u) << Stdout();
    ASSERT_EQ(files.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(saved[i]["event"], "saved");
        // Numbers are 1-based and follow the run folder's files in order. bytes must equal each
        // file's size on disk.
        EXPECT_EQ(saved[i]["number"], i + 1);
        EXPECT_EQ(saved[i]["path"], files[i].string());
        EXPECT_EQ(saved[i]["bytes"], std::filesystem::file_size(files[i]));
        EXPECT_EQ(saved[i]["format"], "jpeg");
        EXPECT_EQ(saved[i]["enhancements"], json::array({"tone"}));
    }
    EXPECT_EQ(saved[2]["event"], "end");
    EXPECT_EQ(saved[2]["outcome"], "finished");
    EXPECT_EQ(saved[2]["saved"], 2);
    EXPECT_EQ(saved[2]["skipped"], 0);
    EXPECT_EQ(saved[2]["exit"], 0);

    // Two frames, the first at the start: one interval's wait.
    ASSERT_EQ(RunTorv("interval --json --now --frames 2 --every 10 --bmp " +
                      (output / "interval").string()),
              0)
        << Stderr();
    const std::vector<json> shots = JsonLines(Stdout());
    const std::vector<std::filesystem::path> shotFiles = FilesIn(output / "interval");
    ASSERT_EQ(shots.size(), 3u) << Stdout();
    ASSERT_EQ(shotFiles.size(), 2u);
    EXPECT_EQ(shots[0]["number"], 3);  // the camera's third picture
    EXPECT_EQ(shots[1]["path"], shotFiles[1].string());
    EXPECT_EQ(shots[1]["format"], "bmp");
    EXPECT_EQ(shots[2], json({{"event", "end"},
                              {"outcome", "frames"},
                              {"saved", 2},
                              {"skipped", 0},
                              {"exit", 0},
                              {"failed", 0},
                              {"folder", (output / "interval").string()}}));
}

// The fields torv(1) describes under JSON LINES: the words that head its entries.
std::set<std::string> DescribedKeys() {
    std::istringstream manual(ReadText(TORV_MANUAL));
    std::set<std::string> keys;
    bool inSection = false, heading = false;
    for (std::string line; std::getline(manual, line);) {
        // Any .SH line ends the previous section, so only lines under .SH JSON LINES are read.
        if (line.starts_with(".SH")) inSection = line == ".SH JSON LINES";
        // The line right after .TP is an entry heading. Its words made only of lowercase letters
        // and underscores are taken as field names.
        if (inSection && heading) {
            std::istringstream words(line);
            for (std::string word; words >> word;)
                if (word.find_first_not_of("abcdefghijklmnopqrstuvwxyz_") == std::string::npos)
                    keys.insert(word);
        }
        // This is set after the check, so it marks only the line that follows .TP.
        heading = line == ".TP";
    }
    return keys;
}

TEST_F(EndToEndTest, EveryFieldPrintedIsDescribedInTheManual) {
    ASSERT_TRUE(camera.Start());
    TakePictures(2);
    const std::string odd = "'" + (output / "odd\xff").string() + "'";  // not UTF-8
    // The check at the end needs room, unfetched, folder, path_bytes and folder_bytes to appear in
    // some run's output, so each run here must stay.
    const std::string runs[] = {
        "status --json",
        "save-all --json --new " + odd,
        "save-all --json --new " + odd,  // nothing new: no folder
        "interval --json --now --frames 1 " + odd,
        "interval --json --frames 200 " + odd,  // more than the room
    };
    std::set<std::string> printed;
    for (const std::string& run : runs) {
        // Exit codes are ignored here; only the printed keys matter.
        RunTorv(run);
        for (const json& line : JsonLines(Stdout()))
            for (const auto& [key, value] : line.items()) printed.insert(key);
    }
    const std::set<std::string> described = DescribedKeys();
    for (const std::string& key : printed) EXPECT_TRUE(described.count(key)) << key;
    for (const char* key : {"room", "unfetched", "folder", "path_bytes", "folder_bytes"})
        EXPECT_TRUE(printed.count(key)) << key << " was never printed";
}

TEST_F(EndToEndTest, AnIntervalRunBeyondTheRoomIsRefusedAndOneTheLimitCutsShortFails) {
    ASSERT_TRUE(camera.Start());
    FillStore(125);
    ASSERT_EQ(RunTorv("status"), 0);
    EXPECT_NE(Stdout().find("Room for 2 more pictures"), std::string::npos) << Stdout();

    // Three frames exceed the room for 2, so the run is refused before the output directory is
    // made.
    EXPECT_EQ(RunTorv("interval --json --now --frames 3 " + output.string()), 9);
    EXPECT_NE(Stderr().find("needs 3 shots, but the camera has room for 2 more (it holds 125"),
              std::string::npos)
        << Stderr();
    EXPECT_EQ(JsonLines(Stdout()).at(0)["outcome"], "no-room");
    EXPECT_FALSE(std::filesystem::exists(output));

    // Another program takes a shot while the run waits for its second one.
    const std::filesystem::path hook = camera.RuntimeDir() / "shoot-elsewhere";
    // The hook acts only on saved and starts a second torv that takes one shot into another
    // directory. TORV_PROGRAM is a string literal joined to its neighbours.
    const std::string script =
        "#!/bin/sh\n[ \"$TORV_ACTION\" = saved ] || exit 0\nexec '" TORV_PROGRAM
        "' interval --now --frames 1 '" +
        (camera.RuntimeDir() / "elsewhere").string() + "'\n";
    WriteBytes(hook, std::vector<uint8_t>(script.begin(), script.end()));
    chmod(hook.c_str(), 0700);
    // The first shot brings the camera to 126 and the hook's shot to 127. The second frame then
    // finds no room, so the run ends as limit after saving one.
    EXPECT_EQ(RunTorv("interval --json --now --every 10 --frames 2 --hook '" + hook.string() +
                      "' " + output.string()),
              9)
        << Stderr();
    const std::vector<json> lines = JsonLines(Stdout());
    ASSERT_EQ(lines.size(), 2u) << Stdout();
    EXPECT_EQ(lines[1]["outcome"], "limit");
    EXPECT_EQ(lines[1]["saved"], 1);
    EXPECT_EQ(lines[1]["exit"], 9);

    // A full camera takes no run at all, with an end or without.
    for (const char* run : {"interval --now ", "interval --now --frames 1 "}) {
        EXPECT_EQ(RunTorv(run + output.string()), 9) << run;
        EXPECT_NE(Stderr().find("holds 127 pictures and takes no more"), std::string::npos)
            << Stderr();
    }
}

class HookTest : public EndToEndTest {
  protected:
    std::filesystem::path hookLog = camera.RuntimeDir() / "hook.log";

    // A hook script that logs each call and then runs body.
    std::string Hook(const std::string& body) {
        const std::filesystem::path script = camera.RuntimeDir() / "hook";
        // Each call appends action, picture and file separated by | before body runs. Start and
        // stop leave the last two fields empty.
        const std::string text = "#!/bin/sh\necho \"$TORV_ACTION|$TORV_PICTURE|$TORV_FILE\" >>'" +
                                 hookLog.string() + "'\n" + body + "\n";
        WriteBytes(script, std::vector<uint8_t>(text.begin(), text.end()));
        chmod(script.c_str(), 0700);
        // Spaces on both sides let the result sit between the command and the directory.
        return " --hook '" + script.string() + "' ";
    }
};

TEST_F(HookTest, HooksRunInOrderWithTheirFilesAndAFailingStartFetchesNothing) {
    ASSERT_TRUE(camera.Start());
    TakePictures(2);
    // The hook echoes to its stdout, yet torv's stdout must hold only the saved paths, so the echo
    // is expected on stderr.
    ASSERT_EQ(RunTorv("save-all" + Hook("echo on-stdout") + output.string()), 0) << Stderr();
    const std::vector<std::filesystem::path> files = RunFolderFiles(output);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(ReadText(hookLog), "start||\nsaved|1|" + files[0].string() + "\nsaved|2|" +
                                     files[1].string() + "\nstop||\n");
    EXPECT_EQ(Stdout(), files[0].string() + "\n" + files[1].string() + "\n");
    EXPECT_NE(Stderr().find("on-stdout"), std::string::npos);

    std::filesystem::remove(hookLog);
    const std::filesystem::path refused = camera.RuntimeDir() / "refused";
    // The hook refuses start, so nothing is fetched, no directory appears and the end line reports
    // hook-failed.
    EXPECT_EQ(RunTorv("save-all --json" + Hook("[ $TORV_ACTION = start ] && exit 1; exit 0") +
                      refused.string()),
              8);
    EXPECT_FALSE(std::filesystem::exists(refused));
    EXPECT_EQ(ReadText(hookLog), "start||\n");  // a run that never began has nothing to stop
    EXPECT_EQ(JsonLines(Stdout()).at(0)["outcome"], "hook-failed");

    // A failing hook after a picture is reported, and the run goes on.
    std::filesystem::remove(hookLog);
    // A failing saved hook is reported on stderr but leaves the exit status at 0.
    EXPECT_EQ(
        RunTorv("interval --now --frames 1 " + Hook("[ $TORV_ACTION = saved ] && exit 4; exit 0") +
                (output / "interval").string()),
        0);
    EXPECT_NE(Stderr().find("(saved): exit status 4"), std::string::npos) << Stderr();
    EXPECT_EQ(FilesIn(output / "interval").size(), 1u);
}

TEST_F(HookTest, AHookThatWaitsKeepsNoOtherProcessFromTheCamera) {
    ASSERT_TRUE(camera.Start());
    TakePictures(1);
    const std::filesystem::path waiting = camera.RuntimeDir() / "waiting";
    const std::filesystem::path go = camera.RuntimeDir() / "go";
    // On saved, the hook marks that it is waiting, then polls for go every 0.1 s for up to 600
    // rounds before giving up with exit 1.
    const std::string hook = Hook("[ $TORV_ACTION = saved ] || exit 0\ntouch '" + waiting.string() +
                                  "'\nfor i in $(seq 600); do [ -e '" + go.string() +
                                  "' ] && exit 0; sleep 0.1; done; exit 1");
    const pid_t run = fork();
    ASSERT_GE(run, 0);
    // The child runs torv and leaves through _exit, which skips the exit handlers and stdio
    // flushes it inherited from the test process.
    if (run == 0) _exit(RunTorv("save-all" + hook + output.string()));
    for (int wait = 0; wait < 600 && !std::filesystem::exists(waiting); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(std::filesystem::exists(waiting));

    // Another process asks the camera while the hook holds the run up.
    const std::filesystem::path status = camera.RuntimeDir() / "status";
    // A separate torv must be able to query the camera while the first run is paused inside its
    // hook.
    EXPECT_EQ(RunShellCommand("'" TORV_PROGRAM "' status >'" + status.string() + "' 2>&1"), 0);
    EXPECT_NE(ReadText(status).find("1 picture stored"), std::string::npos) << ReadText(status);
    // Releases the hook so the child can finish and be reaped.
    WriteBytes(go, {});
    int exit = 0;
    ASSERT_EQ(waitpid(run, &exit, 0), run);
    EXPECT_TRUE(WIFEXITED(exit) && WEXITSTATUS(exit) == 0);
}

TEST_F(EndToEndTest, AnEndInThePastOrBeforeTheFirstShotIsRefused) {
    ASSERT_TRUE(camera.Start());
    EXPECT_EQ(RunTorv("interval --every 10 --for 5s " + output.string()), 2);
    EXPECT_NE(Stderr().find("before its first shot"), std::string::npos) << Stderr();
    // 25:00 is not a time of day and is refused with the same status as an end before the first
    // shot.
    EXPECT_EQ(RunTorv("interval --until 25:00 " + output.string()), 2);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // This runs only at 00:02 or later, so going back two minutes stays on the same day; at 13:05
    // the end given is 13:03.
    if (local.tm_hour * 60 + local.tm_min >= 2) {
        const int past = local.tm_hour * 60 + local.tm_min - 2;
        char until[16];
        std::snprintf(until, sizeof until, "%02d:%02d", past / 60, past % 60);
        EXPECT_EQ(RunTorv("interval --until " + std::string(until) + " " + output.string()), 2);
        EXPECT_NE(Stderr().find("lies in the past"), std::string::npos) << Stderr();
    }
    // None of the refused runs may create the output directory.
    EXPECT_FALSE(std::filesystem::exists(output));
}

}  // namespace
}  // namespace torv::testing
