// Serves a camera folder as a read-only FUSE file system. ServeFolder builds the operation table
// and passes the folder as the session's user data, so each callback reaches it through the FUSE
// context. Open copies a picture's shared bytes onto the heap and stores that pointer in the file
// handle; GetAttributes and Read then answer from those bytes, and Release frees them. Every
// callback but Read and Release runs through Answer, which turns the folder's positive errno
// results and any thrown exception into the negative codes FUSE expects.
#define FUSE_USE_VERSION 31
#include "FuseMount.h"

#include <fcntl.h>
#include <fuse.h>
#include <fuse_lowlevel.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <new>

namespace torv::mount {
namespace {

// Set only while the multithreaded loop runs, so that MountEnding, called from any thread, can see
// the session exit; null before and after.
std::atomic<fuse_session*> servedSession = nullptr;
// Stamped once by ServeFolder, then used as every entry's access, change and modification time.
timespec mountTime{};

// Valid only inside a FUSE callback, where the context's user data is the folder that ServeFolder
// passed to fuse_new and Init handed back.
CameraFolder& Folder() { return *static_cast<CameraFolder*>(fuse_get_context()->private_data); }

// A file system call's answer: what the folder said, and EIO for what it threw, which
// must not cross into the library.
template <typename Call>
int Answer(Call call) {
    try {
        // The folder returns 0 or a positive errno; FUSE wants 0 or its negation.
        return -call();
    } catch (const std::bad_alloc&) {
        return -ENOMEM;
    } catch (...) {
        return -EIO;
    }
}

void* Init(fuse_conn_info*, fuse_config* config) {
    // Sizes once known never change for a camera; a second keeps a new camera's and new
    // pictures' names from being hidden longer than its count is.
    config->entry_timeout = 1;
    config->attr_timeout = 1;
    config->negative_timeout = 0;
    // The value returned here becomes the context's user data for later calls, so the folder must
    // be passed on unchanged.
    return fuse_get_context()->private_data;
}

void Owned(struct stat* status) {
    status->st_uid = getuid();
    status->st_gid = getgid();
    status->st_atim = status->st_mtim = status->st_ctim = mountTime;
}

int GetAttributes(const char* path, struct stat* status, fuse_file_info* file) {
    return Answer([&] {
        std::memset(status, 0, sizeof *status);
        Owned(status);
        if (std::strcmp(path, "/") == 0) {
            status->st_mode = S_IFDIR | 0555;
            status->st_nlink = 2;
            return 0;
        }
        // The path minus its leading slash is the picture's name in the folder.
        uint64_t size = 0;
        // An open file is its own answer, whatever the camera does meanwhile.
        if (file != nullptr && file->fh != 0)
            size = (*reinterpret_cast<const PictureBytes*>(file->fh))->size();
        else if (const int error = Folder().Size(path + 1, &size))
            return error;
        status->st_mode = S_IFREG | 0444;
        status->st_nlink = 1;
        status->st_size = static_cast<off_t>(size);
        status->st_blksize = 4096;
        // Counted in 512-byte units, rounded up: a 1000-byte picture gives (1000 + 511) / 512 = 2.
        status->st_blocks = static_cast<blkcnt_t>((size + 511) / 512);
        return 0;
    });
}

int ReadDirectory(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
                  fuse_readdir_flags) {
    return Answer([&] {
        // Only the root is a directory; every other name is a picture file.
        if (std::strcmp(path, "/") != 0) return ENOTDIR;
        std::vector<std::string> names;
        if (const int error = Folder().List(&names)) return error;
        fill(buffer, ".", nullptr, 0, fuse_fill_dir_flags{});
        fill(buffer, "..", nullptr, 0, fuse_fill_dir_flags{});
        for (const std::string& name : names)
            fill(buffer, name.c_str(), nullptr, 0, fuse_fill_dir_flags{});
        return 0;
    });
}

int Open(const char* path, fuse_file_info* file) {
    return Answer([&] {
        // Any open for writing is refused before the folder is asked.
        if ((file->flags & O_ACCMODE) != O_RDONLY) return EROFS;
        PictureBytes bytes;
        if (const int error = Folder().Open(path + 1, &bytes)) return error;
        // This heap copy of the shared pointer keeps the bytes alive for as long as the file is
        // open, whatever the folder does with its own copy; Release deletes it.
        file->fh = reinterpret_cast<uint64_t>(new PictureBytes(std::move(bytes)));
        return 0;
    });
}

// Nothing here can throw, so it needs no Answer; the handle is always set, since only a successful
// Open leaves the file open.
int Read(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* file) {
    const auto& bytes = **reinterpret_cast<const PictureBytes*>(file->fh);
    if (offset < 0) return -EINVAL;
    // Reading at or past the end returns 0 bytes, which signals end of file.
    if (static_cast<uint64_t>(offset) >= bytes.size()) return 0;
    const size_t count = std::min(size, bytes.size() - static_cast<size_t>(offset));
    std::memcpy(buffer, bytes.data() + offset, count);
    return static_cast<int>(count);
}

int Release(const char*, fuse_file_info* file) {
    delete reinterpret_cast<PictureBytes*>(file->fh);
    return 0;
}

int ReadOnly() { return -EROFS; }

fuse_operations Operations() {
    fuse_operations operations{};
    operations.init = Init;
    operations.getattr = GetAttributes;
    operations.readdir = ReadDirectory;
    operations.open = Open;
    operations.read = Read;
    operations.release = Release;
    // The mount is read-only, so the kernel refuses these itself; the file system says
    // the same should one get through.
    operations.create = [](const char*, mode_t, fuse_file_info*) { return ReadOnly(); };
    operations.mknod = [](const char*, mode_t, dev_t) { return ReadOnly(); };
    operations.mkdir = [](const char*, mode_t) { return ReadOnly(); };
    operations.unlink = [](const char*) { return ReadOnly(); };
    operations.rmdir = [](const char*) { return ReadOnly(); };
    operations.rename = [](const char*, const char*, unsigned) { return ReadOnly(); };
    operations.truncate = [](const char*, off_t, fuse_file_info*) { return ReadOnly(); };
    operations.write = [](const char*, const char*, size_t, off_t, fuse_file_info*) {
        return ReadOnly();
    };
    return operations;
}

}  // namespace

std::string MountPointProblem(const std::filesystem::path& mountPoint) {
    std::error_code error;
    if (!std::filesystem::is_directory(mountPoint, error))
        return error ? error.message() : std::strerror(ENOTDIR);
    if (!std::filesystem::is_empty(mountPoint, error))
        return error ? error.message() : std::strerror(ENOTEMPTY);
    return {};
}

bool MountEnding() {
    fuse_session* session = servedSession;
    return session != nullptr && fuse_session_exited(session) != 0;
}

Serving ServeFolder(CameraFolder& folder, const std::filesystem::path& mountPoint, bool foreground,
                    const std::function<void()>& mounted) {
    // Taken before mounting, so every entry carries the same time from the first call on.
    clock_gettime(CLOCK_REALTIME, &mountTime);
    fuse_args arguments = FUSE_ARGS_INIT(0, nullptr);
    const char* const options[] = {
        "torv", "-o", "ro,nosuid,nodev,noexec,default_permissions,fsname=torv,subtype=torv"};
    for (const char* option : options) fuse_opt_add_arg(&arguments, option);
    const fuse_operations operations = Operations();
    fuse* served = fuse_new(&arguments, &operations, sizeof operations, &folder);
    fuse_opt_free_args(&arguments);
    if (served == nullptr) return Serving::SetUpFailed;
    if (fuse_mount(served, mountPoint.c_str()) != 0) {
        fuse_destroy(served);
        return Serving::MountFailed;
    }
    fuse_session* session = fuse_get_session(served);
    // Runs after the mount is in place and before fuse_daemonize may detach.
    mounted();
    Serving result = Serving::Ended;
    // When detaching or the signal handlers fail, no requests are served, but the mount is still
    // removed below.
    if (fuse_daemonize(foreground ? 1 : 0) != 0 || fuse_set_signal_handlers(session) != 0) {
        result = Serving::SetUpFailed;
    } else {
        servedSession = session;
        fuse_loop_mt(served, 0);
        // Cleared as soon as the loop returns, so MountEnding no longer reports on a destroyed
        // session.
        servedSession = nullptr;
        fuse_remove_signal_handlers(session);
    }
    fuse_unmount(served);
    fuse_destroy(served);
    return result;
}

}  // namespace torv::mount
