#include "WaitNotice.h"

#include <QLabel>

namespace torv::gui {
namespace {

// Often enough that the notice follows the second of waiting closely.
constexpr int LookMilliseconds = 100;

}  // namespace

WaitNotice::WaitNotice(const WindowServices& services, std::function<QLabel*()> line,
                       SetText setText)
    : services_(services), line_(std::move(line)), setText_(setText) {
    connect(&timer_, &QTimer::timeout, this, &WaitNotice::Look);
    timer_.start(LookMilliseconds);
}

WaitNotice::~WaitNotice() { PutBack(); }

QString WaitNotice::Text() { return tr("カメラを待っています..."); }

void WaitNotice::Look() {
    if (shownOn_ && shownOn_->text() != Text()) shownOn_ = nullptr;  // the run told news there
    QLabel* line = services_.Waiting() ? line_() : nullptr;
    if (line == shownOn_) return;
    PutBack();
    if (line == nullptr) return;
    before_ = line->text();
    setText_(line, Text());
    shownOn_ = line;
}

// Unless the run has told something new on the line meanwhile.
void WaitNotice::PutBack() {
    if (shownOn_ && shownOn_->text() == Text()) setText_(shownOn_, before_);
    shownOn_ = nullptr;
}

}  // namespace torv::gui
