/*
 * Builds the camera jobs' folder and file names with snprintf into fixed buffers, and looks up
 * each user-visible text in the jobs' catalogue before formatting it. CameraFaultText asks the
 * services who keeps the camera, or what is wrong with the runtime directory, before falling back
 * to the bare fault.
 */
#include "JobTexts.h"

#include <libintl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace torv {

std::string SaveAllFolder(const std::string& base, const LocalTime& time) {
    char name[160];  // six integers and fixed text: always fits
    std::snprintf(name, sizeof name, "/torv画像%04d年%02d月%02d日%02d時%02d分%02d秒/", time.year,
                  time.month, time.day, time.hour, time.minute, time.second);
    return base + name;
}

// %03d is only a minimum width: picture 7 gives "TORV007.bmp", and 1000 keeps all four digits.
std::filesystem::path SaveAllFile(const std::string& folder, int number, bool jpeg) {
    char name[32];
    std::snprintf(name, sizeof name, "TORV%03d.%s", number, jpeg ? "jpg" : "bmp");
    return std::filesystem::path(folder + name);
}

std::filesystem::path IntervalFile(const std::string& directory, const LocalTime& time, bool jpeg) {
    char name[160];
    // %02d is also only a minimum width, so a four-digit year keeps every digit.
    std::snprintf(name, sizeof name, "/%02d年%02d月%02d日%02d時%02d分%02d秒%03d.%s", time.year,
                  time.month, time.day, time.hour, time.minute, time.second, time.millisecond,
                  jpeg ? "jpg" : "bmp");
    return std::filesystem::path(directory + name);
}

// dgettext returns source itself when the catalogue has no entry for it.
const char* JobText(const char* source) { return dgettext(JobTextDomain, source); }

std::string SoftwareName() { return "TORVTool " TORV_VERSION; }

JpegMetadata PictureMetadata(const std::optional<LocalTime>& captured) {
    return {"TORV", SoftwareName(), captured};
}

std::string CameraFaultText(JobServices& services, const char* fault) {
    // A process keeping the camera is named instead of the fault, and the runtime directory is
    // then not checked.
    if (const std::string user = services.CameraUser(); !user.empty())
        return JobText(CameraInUseText) + user;
    if (const std::string problem = services.RuntimeDirectoryProblem(); !problem.empty())
        return JobText(fault) + std::string(": ") + problem;
    return JobText(fault);
}

std::string ProgressText(int number, int count) {
    return Formatted(JobText("%d/%d枚目を処理中..."), number, count);
}

std::string TimeLeftText(double seconds) {
    // Rounding comes before the minute choice: 0.3 gives "1 s", 99.4 gives "99 s", and 99.6 rounds
    // to 100, so it becomes lround(1.66) = "2 min".
    const long rounded = std::max(1L, std::lround(seconds));
    if (rounded < 100) return Formatted(JobText("残り約%ld秒"), rounded);
    return Formatted(JobText("残り約%ld分"), std::lround(seconds / 60));
}

std::string SavedPicturesText(int saved, int count, const std::string& folder) {
    // saved above count takes the plain text too.
    if (saved < count)
        return Formatted(JobText("%d枚中%d枚の画像を保存しました: %s"), count, saved,
                         folder.c_str());
    return Formatted(JobText("%d枚の画像を保存しました: %s"), saved, folder.c_str());
}

std::string DroppedRecordsText(const std::string& index, int count) {
    return index + ": " +
           (count == 1
                ? std::string(
                      JobText("壊れた記録1件を取り除きました。その画像はもう一度保存します"))
                : Formatted(
                      JobText("壊れた記録%d件を取り除きました。それらの画像はもう一度保存します"),
                      count));
}

std::string SameAsEarlierText(int count, int number) {
    return count == 1
               ? Formatted(JobText("1枚の画像が%d枚目と同じため、保存しませんでした"), number)
               : Formatted(JobText("%d枚の画像が%d枚目と同じため、保存しませんでした"), count,
                           number);
}

}  // namespace torv
