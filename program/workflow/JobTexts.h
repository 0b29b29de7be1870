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
inline constexpr char SavedPicturesDamagedText[] =
    "保存済み画像の記録を信用できないため、すべての画像を保存して記録を作り直します: ";
inline constexpr char SavedPicturesWriteFailedText[] = "保存済み画像の記録を書き込めませんでした: ";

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
