#include "PictureStore.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <fstream>
#include <system_error>

#include "AtomicFile.h"

namespace torv::emulator {
namespace {

constexpr std::string_view PictureEnding = ".torv";

bool IsHidden(const std::string& name) { return name.empty() || name.front() == '.'; }

std::vector<std::string> VisibleNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        std::string name = it->path().filename().string();
        if (!IsHidden(name)) names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Counts a run of decimal digits up by one in place; false when all of them are nines.
bool Increment(std::string& digits) {
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return true;
        }
        *it = '0';
    }
    return false;
}

}  // namespace

std::vector<StoredPicture> ListFiles(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) return {};
    // The listing tells most entries' type; the others are looked up from the open
    // folder rather than from the root again.
    while (const dirent* entry = readdir(listing)) {
        if (IsHidden(entry->d_name)) continue;
        struct stat info {};
        const bool regular =
            entry->d_type == DT_REG ||
            ((entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) &&
             fstatat(dirfd(listing), entry->d_name, &info, 0) == 0 && S_ISREG(info.st_mode));
        if (regular) names.emplace_back(entry->d_name);
    }
    closedir(listing);
    std::sort(names.begin(), names.end());
    std::vector<StoredPicture> pictures;
    pictures.reserve(names.size());
    for (const std::string& name : names) pictures.push_back({folder / name});
    return pictures;
}

const std::vector<StoredPicture>& PictureStore::List() const {
    // A folder's modification time moves in clock ticks: a change in the same tick as
    // the listing may leave it as it was. A listing is trusted only when the folder
    // had not changed for a while before it was taken.
    constexpr int64_t QuietNanoseconds = 100'000'000;
    struct stat status {};
    timespec now{};
    const bool known =
        ::stat(folder_.c_str(), &status) == 0 && ::clock_gettime(CLOCK_REALTIME, &now) == 0;
    const std::pair<int64_t, int64_t> change = {status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
    if (known && listedChange_ == change) return listed_;
    listed_ = ListFiles(folder_);
    const int64_t age = (now.tv_sec - change.first) * 1'000'000'000 + now.tv_nsec - change.second;
    listedChange_ = known && age >= QuietNanoseconds ? std::optional(change) : std::nullopt;
    return listed_;
}

std::optional<std::string> PictureStore::Add(const std::vector<uint8_t>& bytes,
                                             std::string* error) const {
    std::string name = NextPictureName(VisibleNames(folder_));
    if (!WriteFileAtomically(folder_ / name, {bytes}, error)) return std::nullopt;
    return name;
}

std::string NextPictureName(const std::vector<std::string>& names) {
    if (names.empty()) return "000001" + std::string(PictureEnding);
    const std::string& last = *std::max_element(names.begin(), names.end());
    if (last.ends_with(PictureEnding)) {
        size_t end = last.size() - PictureEnding.size();
        size_t begin = end;
        while (begin > 0 && last[begin - 1] >= '0' && last[begin - 1] <= '9') --begin;
        std::string digits = last.substr(begin, end - begin);
        if (!digits.empty() && Increment(digits))
            return last.substr(0, begin) + digits + std::string(PictureEnding);
    }
    return last + "-000001" + std::string(PictureEnding);
}

std::optional<std::vector<uint8_t>> ReadFilePrefix(const std::filesystem::path& path,
                                                   uint64_t limit) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::error_code error;
    uint64_t size = std::filesystem::file_size(path, error);
    if (error) return std::nullopt;
    std::vector<uint8_t> bytes(std::min(size, limit));
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file) return std::nullopt;
    return bytes;
}

}  // namespace torv::emulator
