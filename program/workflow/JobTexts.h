// Folder and file names and the user-visible texts of the camera jobs. Paths are
// composed as UTF-8 text with '/' as separator and never truncated.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "JobServices.h"
#include "MessageLanguage.h"

namespace torv {

// The jobs' texts are written in Japanese, the language their windows were designed in;
// the catalogue JobTextDomain holds them in English. JobText gives them in the language
// chosen at start-up (UseLanguage).
inline constexpr char JobTextDomain[] = "torv-jobs";
const char* JobText(const char* source) __attribute__((format_arg(1)));

inline constexpr const char* StartShootingText = Untranslated("撮影開始");
inline constexpr const char* StopShootingText = Untranslated("撮影終了");
inline constexpr const char* LibraryLoadFailedText =
    Untranslated("libVindel.soのロードに失敗しました");
inline constexpr const char* CameraNotFoundText = Untranslated("カメラが見つかりません");
inline constexpr const char* ShotLimitText =
    Untranslated("撮影枚数が127枚を超えました。撮影を終了します");
inline constexpr const char* NothingFetchedText = Untranslated("画像を取り込めませんでした");
inline constexpr const char* PictureSavedText = Untranslated("保存しました: ");
inline constexpr const char* FolderFailedText = Untranslated("フォルダを作成できませんでした: ");
// With the number of seconds and the last name tried.
inline constexpr const char* DatedFoldersTakenText =
    Untranslated("%d秒続けて日付のフォルダ名がすべて使われていたため、あきらめました: %s");
inline constexpr const char* TempLoadFailedText =
    Untranslated("一時ファイルを読み込めませんでした: ");
inline constexpr const char* WriteFailedText = Untranslated("画像ファイルを保存できませんでした: ");
inline constexpr const char* CountFailedText =
    Untranslated("カメラが枚数の問い合わせに応答しませんでした");
inline constexpr const char* CameraLostText =
    Untranslated("カメラが応答しなくなりました。ここで終了します");
inline constexpr const char* CameraInUseText = Untranslated("カメラは使用中です: ");
inline constexpr const char* NotOwnShotText = Untranslated(
    "この撮影の間に別のプログラムも撮影したため、どちらの画像か分からず保存しませんでした");
inline constexpr const char* SavedPicturesDamagedText = Untranslated(
    "保存済み画像の記録が信頼できないため、すべての画像を保存して記録を書き直します: ");
inline constexpr const char* SavedPicturesWriteFailedText =
    Untranslated("保存済み画像の記録を書き込めませんでした: ");
inline constexpr const char* SavedPicturesUnusableText =
    Untranslated("保存済み画像の記録を使えません: ");

// "<index>: 2 damaged records were dropped; their pictures are saved again"
std::string DroppedRecordsText(const std::string& index, int count);
// "2 pictures are the same as picture 5 and were not saved again"
std::string SameAsEarlierText(int count, int number);

// "<base>/torv画像YYYY年MM月DD日hh時mm分ss秒/": the base is used as given, so a base
// ending with '/' yields "//", which the file system reads as one separator.
std::string SaveAllFolder(const std::string& base, const LocalTime& time);
// "<folder>TORVnnn.jpg" or ".bmp"; the folder already ends with its separator.
std::filesystem::path SaveAllFile(const std::string& folder, int number, bool jpeg);
// "<directory>/YYYY年MM月DD日hh時mm分ss秒mmm.jpg" or ".bmp".
std::filesystem::path IntervalFile(const std::string& directory, const LocalTime& time, bool jpeg);

// "TORVTool <version>", the Software tag of the JPEG files we write.
std::string SoftwareName();
// The Exif of every JPEG a job writes: the camera's model, this program and its version,
// and the moment of the shot when it is known.
JpegMetadata PictureMetadata(const std::optional<LocalTime>& captured);
// fault, or "the camera is in use by process PID (name)" when another process keeps it:
// a camera that does not answer may only be busy elsewhere. A runtime directory that is
// refused (which hides every camera) is named after the fault, with the reason.
std::string CameraFaultText(JobServices& services, const char* fault);

// "i/N枚目を処理中..."
std::string ProgressText(int number, int count);
// "残り約N秒" ("about N s left"), in minutes from 100 seconds on; at least 1.
std::string TimeLeftText(double seconds);
// "N枚の画像を保存しました: <folder>", or "M枚中N枚の…" when fewer than the camera's M
// pictures were saved.
std::string SavedPicturesText(int saved, int count, const std::string& folder);

}  // namespace torv
