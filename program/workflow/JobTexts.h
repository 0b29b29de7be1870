// Folder and file names and the user-visible texts of the camera jobs. Paths are
// composed as UTF-8 text with '/' as separator and never truncated.
#pragma once

#include <filesystem>
#include <string>

#include "JobServices.h"

namespace torv {

inline constexpr char LibraryLoadFailedText[] = "Vindel.dllのロードに失敗しました";
inline constexpr char CameraNotFoundText[] = "カメラが見つかりません";
inline constexpr char ShotLimitText[] = "撮影枚数が127枚を超えました。撮影を終了します";
inline constexpr char FolderFailedText[] = "フォルダを作成できませんでした: ";
inline constexpr char TempLoadFailedText[] = "一時ファイルを読み込めませんでした: ";
inline constexpr char WriteFailedText[] = "画像ファイルを保存できませんでした: ";
inline constexpr char CountFailedText[] = "the camera did not answer the picture count request";
inline constexpr char CameraLostText[] = "the camera stopped answering; the run ends here";
inline constexpr char CameraInUseText[] = "the camera is in use by ";
inline constexpr char SavedPicturesDamagedText[] =
    "the record of saved pictures cannot be trusted, so every picture is saved and the record "
    "rewritten: ";
inline constexpr char SavedPicturesWriteFailedText[] =
    "the record of saved pictures could not be written: ";

// "<base>/torv画像YYYY年MM月DD日hh時mm分ss秒/": the base is used as given, so a base
// ending with '/' yields "//", which the file system reads as one separator.
std::string SaveAllFolder(const std::string& base, const LocalTime& time);
// "<folder>TORVnnn.jpg" or ".bmp"; the folder already ends with its separator.
std::filesystem::path SaveAllFile(const std::string& folder, int number, bool jpeg);
// "<directory>/YYYY年MM月DD日hh時mm分ss秒mmm.jpg" or ".bmp".
std::filesystem::path IntervalFile(const std::string& directory, const LocalTime& time, bool jpeg);

// "i/N枚目を処理中..."
std::string ProgressText(int number, int count);

}  // namespace torv
