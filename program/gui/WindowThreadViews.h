// The views of the two workflows as a run off the window thread sees them: every call
// is made on the window thread, in the order made, so the windows change as when the run
// was on that thread. A call that answers or lends the run's data is waited for; the
// progress a save-all run tells is posted, so that the run's next fetch does not wait for
// the window thread to take it.
#pragma once

#include <QObject>

#include "IntervalShooting.h"
#include "SaveAll.h"
#include "WindowThread.h"

namespace torv::gui {

// What both views have, each call made on the thread of `window` and waited for.
template <typename View>
class ViewOnWindowThread : public View {
  public:
    void ShowMessage(const std::string& text) override {
        On([&] { view_.ShowMessage(text); });
    }
    void SetInputsEnabled(bool enabled) override {
        On([&] { view_.SetInputsEnabled(enabled); });
    }
    std::string Directory() override {
        return On([&] { return view_.Directory(); });
    }
    bool JpegChosen() override {
        return On([&] { return view_.JpegChosen(); });
    }
    int Quality() override {
        return On([&] { return view_.Quality(); });
    }
    void ProcessEvents() override {
        On([&] { view_.ProcessEvents(); });
    }
    void PictureSaved(int number, const std::filesystem::path& file) override {
        Post([view = &view_, number, file] { view->PictureSaved(number, file); });
    }

  protected:
    ViewOnWindowThread(QObject* window, View& view) : view_(view), window_(window) {}
    template <typename F>
    auto On(F f) const {
        return OnThreadOf(window_, f);
    }
    // f, holding copies of what it needs, made on the thread of `window` without waiting.
    template <typename F>
    void Post(F f) const {
        PostToThreadOf(window_, std::move(f));
    }
    View& view_;

  private:
    QObject* window_;
};

class SaveAllViewOnWindowThread : public ViewOnWindowThread<torv::SaveAllView> {
  public:
    SaveAllViewOnWindowThread(QObject* window, torv::SaveAllView& view)
        : ViewOnWindowThread(window, view) {}

    void OpenProgress() override {
        On([&] { view_.OpenProgress(); });
    }
    void SetProgressLabel(const std::string& text) override {
        Post([view = &view_, text] { view->SetProgressLabel(text); });
    }
    void SetProgressMaximum(int maximum) override {
        On([&] { view_.SetProgressMaximum(maximum); });
    }
    void SetProgressPosition(int position) override {
        Post([view = &view_, position] { view->SetProgressPosition(position); });
    }
    void CloseProgress() override {
        On([&] { view_.CloseProgress(); });
    }
    void PictureBegins(int number, int count, std::optional<double> secondsLeft) override {
        Post([view = &view_, number, count, secondsLeft] {
            view->PictureBegins(number, count, secondsLeft);
        });
    }
    bool ToneCorrectionChosen() override {
        return On([&] { return view_.ToneCorrectionChosen(); });
    }
    bool SaturationChosen() override {
        return On([&] { return view_.SaturationChosen(); });
    }
    bool PseudoSxgaChosen() override {
        return On([&] { return view_.PseudoSxgaChosen(); });
    }
    void ShowPreview(const torv::Picture& picture, const std::filesystem::path& file) override {
        On([&] { view_.ShowPreview(picture, file); });
    }
    bool ShowsPictures() override {
        return On([&] { return view_.ShowsPictures(); });
    }
    bool StopRequested() override {
        return On([&] { return view_.StopRequested(); });
    }
    bool ReportsCameraFaults() override {
        return On([&] { return view_.ReportsCameraFaults(); });
    }
};

class IntervalViewOnWindowThread : public ViewOnWindowThread<torv::IntervalView> {
  public:
    IntervalViewOnWindowThread(QObject* window, torv::IntervalView& view)
        : ViewOnWindowThread(window, view) {}

    bool TimerEnabled() override {
        return On([&] { return view_.TimerEnabled(); });
    }
    void SetTimerEnabled(bool enabled) override {
        On([&] { view_.SetTimerEnabled(enabled); });
    }
    void SetTimerInterval(std::chrono::milliseconds interval) override {
        On([&] { view_.SetTimerInterval(interval); });
    }
    void SetStartCaption(const std::string& text) override {
        On([&] { view_.SetStartCaption(text); });
    }
    void SetCaption(const std::string& text) override {
        On([&] { view_.SetCaption(text); });
    }
    void SetFontColour(uint32_t rgb) override {
        On([&] { view_.SetFontColour(rgb); });
    }
    int IntervalSeconds() override {
        return On([&] { return view_.IntervalSeconds(); });
    }
    void OpenShootingWindow() override {
        On([&] { view_.OpenShootingWindow(); });
    }
    void SetShootingLabel(const std::string& text) override {
        On([&] { view_.SetShootingLabel(text); });
    }
    void ShowShootingPicture(const torv::Picture& picture) override {
        On([&] { view_.ShowShootingPicture(picture); });
    }
    void CloseShootingWindow() override {
        On([&] { view_.CloseShootingWindow(); });
    }
    void ShowStatus(const std::string& text) override {
        On([&] { view_.ShowStatus(text); });
    }
};

}  // namespace torv::gui
