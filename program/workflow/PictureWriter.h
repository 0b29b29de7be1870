// The enhancing and writing of a save-all run's pictures, on the run's thread or on a
// thread of their own while the run's thread fetches the next picture.
#pragma once

#include <atomic>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <mutex>
#include <thread>

#include "ActiveWait.h"
#include "JobServices.h"

namespace torv {

// Where a run's pictures are enhanced and written.
enum class PictureWriting {
    // On the run's thread, each picture before the next is fetched.
    InTurn,
    // On a thread of their own, each read from the temporary bitmap there while the
    // run's thread fetches the next picture (in turn when no thread can be started). The
    // library, the view, the run's folder and its index stay on the run's thread.
    BesideNextFetch,
};

struct Enhancements {
    bool tone = false;
    bool saturation = false;
    bool pseudoSxga = false;
    bool any() const { return tone || saturation || pseudoSxga; }
};

struct PictureFile {
    std::filesystem::path path;
    bool jpeg = true;
    int quality = 0;  // for JPEG
    // False when nobody looks at the picture after its write: a plain JPEG then goes from
    // the temporary bitmap to its file a band of rows at a time, and the picture is not
    // read.
    bool pictureWanted = true;
    JpegMetadata metadata;  // for JPEG
};

enum class PictureWritten { Done, TempUnreadable, WriteFailed };

// One picture at a time: Start hands it over, Finish waits for its file.
class PictureWriter {
  public:
    PictureWriter(JobServices& services, PictureWriting writing);
    ~PictureWriter();  // lets a started picture finish
    PictureWriter(const PictureWriter&) = delete;
    PictureWriter& operator=(const PictureWriter&) = delete;

    bool Beside() const { return thread_.joinable(); }
    // Reads picture from temp first when given one (unless file says it is not wanted
    // and nothing needs it), enhances it in place and writes it into file. The picture
    // and temp belong to the writer until Finish returns.
    void Start(Picture& picture, TempBitmap* temp, const Enhancements& enhancements,
               const PictureFile& file);
    // What the enhancing, reading or writing threw is thrown here.
    PictureWritten Finish();

  private:
    PictureWritten EnhanceAndWrite();
    void Write();
    void Serve();

    JobServices& services_;
    Picture* picture_ = nullptr;
    TempBitmap* temp_ = nullptr;
    Enhancements enhancements_;
    PictureFile file_;
    PictureWritten written_ = PictureWritten::Done;
    std::exception_ptr error_;

    std::mutex mutex_;
    std::condition_variable changed_;
    // Changed under the mutex; atomic so that a waiter may watch them without it.
    std::atomic<bool> pending_ = false;  // started and not yet written
    std::atomic<bool> quit_ = false;
    ActiveWait runWait_;     // the run's thread, for a picture's file
    ActiveWait writerWait_;  // the writer, for the next picture
    std::thread thread_;
};

}  // namespace torv
