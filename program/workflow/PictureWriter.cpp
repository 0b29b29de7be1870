#include "PictureWriter.h"

#include <utility>

#include "Enhance.h"

namespace torv {

PictureWriter::PictureWriter(JobServices& services, PictureWriting writing) : services_(services) {
    if (writing == PictureWriting::BesideNextFetch)
        thread_ = std::thread(&PictureWriter::Serve, this);
}

PictureWriter::~PictureWriter() {
    if (!thread_.joinable()) return;
    {
        const std::lock_guard lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void PictureWriter::Start(Picture& picture, const Enhancements& enhancements,
                          const PictureFile& file) {
    {
        const std::lock_guard lock(mutex_);
        picture_ = &picture;
        enhancements_ = enhancements;
        file_ = file;
        pending_ = true;
    }
    if (Beside())
        changed_.notify_all();
    else
        Write();
}

bool PictureWriter::Finish() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !pending_; });
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
    return written_;
}

void PictureWriter::Write() {
    // Thrown on the writer's own thread, it would end the process: it is kept for Finish.
    try {
        Picture& picture = *picture_;
        if (enhancements_.tone) CorrectTone(picture);
        if (enhancements_.saturation) {
            original_ = picture;
            BoostSaturation(picture, original_);
        }
        if (enhancements_.pseudoSxga) EnlargePseudoSxga(picture);
        written_ = file_.jpeg ? services_.WriteJpeg(picture, file_.path, file_.quality)
                              : services_.WriteBmp(picture, file_.path);
    } catch (...) {
        written_ = false;
        error_ = std::current_exception();
    }
    const std::lock_guard lock(mutex_);
    pending_ = false;
    changed_.notify_all();
}

void PictureWriter::Serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return pending_ || quit_; });
        if (!pending_) return;
        lock.unlock();
        Write();
        lock.lock();
    }
}

}  // namespace torv
