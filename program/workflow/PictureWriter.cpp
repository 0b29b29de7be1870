#include "PictureWriter.h"

#include <sched.h>

#include <system_error>
#include <utility>

#include "AllSignalsBlocked.h"
#include "Enhance.h"

namespace torv {

namespace {

// Whether this process may run on more than one processor at once.
bool SeveralProcessors() {
    cpu_set_t allowed;
    return sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 1;
}

}  // namespace

PictureWriter::PictureWriter(JobServices& services, PictureWriting writing) : services_(services) {
    if (writing != PictureWriting::BesideNextFetch) return;
    // On a single processor there is no other processor to keep awake: watching would
    // only take turns from the thread it waits for.
    if (SeveralProcessors()) {
        runWait_.Allow();
        writerWait_.Allow();
    }
    // A Ctrl-C reaches the run's thread, as it did before there was a second one.
    const AllSignalsBlocked blocked;
    try {
        thread_ = std::thread(&PictureWriter::Serve, this);
    } catch (const std::system_error&) {
        // No thread to be had: the pictures are written in turn.
    }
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

void PictureWriter::Start(Picture& picture, TempBitmap* temp, const Enhancements& enhancements,
                          const PictureFile& file) {
    {
        const std::lock_guard lock(mutex_);
        picture_ = &picture;
        temp_ = temp;
        enhancements_ = enhancements;
        file_ = file;
        pending_ = true;
    }
    if (Beside())
        changed_.notify_all();
    else
        Write();
}

PictureWritten PictureWriter::Finish() {
    const auto written = [this] { return !pending_; };
    runWait_.Begin(written);
    std::unique_lock lock(mutex_);
    changed_.wait(lock, written);
    runWait_.End();
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
    return written_;
}

PictureWritten PictureWriter::EnhanceAndWrite() {
    if (temp_ && file_.jpeg && !file_.pictureWanted && !enhancements_.any()) {
        if (std::optional<BmpRows> rows = temp_->Rows()) {
            if (services_.WriteJpeg(*rows, file_.path, file_.quality, file_.metadata))
                return PictureWritten::Done;
            return rows->failed() ? PictureWritten::TempUnreadable : PictureWritten::WriteFailed;
        }
    }
    Picture& picture = *picture_;
    if (temp_ && !temp_->ReadInto(picture)) return PictureWritten::TempUnreadable;
    if (enhancements_.tone) CorrectTone(picture);
    // Each pixel is boosted from itself alone, so the picture is its own source.
    if (enhancements_.saturation) BoostSaturation(picture, picture);
    if (enhancements_.pseudoSxga) EnlargePseudoSxga(picture);
    const bool written =
        file_.jpeg ? services_.WriteJpeg(picture, file_.path, file_.quality, file_.metadata)
                   : services_.WriteBmp(picture, file_.path);
    return written ? PictureWritten::Done : PictureWritten::WriteFailed;
}

void PictureWriter::Write() {
    // Thrown on the writer's own thread, it would end the process: it is kept for Finish.
    try {
        written_ = EnhanceAndWrite();
    } catch (...) {
        written_ = PictureWritten::WriteFailed;
        error_ = std::current_exception();
    }
    const std::lock_guard lock(mutex_);
    pending_ = false;
    changed_.notify_all();
}

void PictureWriter::Serve() {
    for (;;) {
        const auto startedOrQuit = [this] { return pending_ || quit_; };
        writerWait_.Begin(startedOrQuit);
        std::unique_lock lock(mutex_);
        changed_.wait(lock, startedOrQuit);
        writerWait_.End();
        if (!pending_) return;
        lock.unlock();
        Write();
    }
}

}  // namespace torv
