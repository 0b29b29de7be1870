// The main window: the background picture and the two actions, each with a link
// button, which takes the keyboard, and a clickable icon.
#pragma once

#include <QLabel>
#include <QWidget>

class QPushButton;

namespace torv::gui {

class SaveAllDialog;
class IntervalDialog;

// An image area that reacts to a click.
class ClickableImage : public QLabel {
    Q_OBJECT
  public:
    using QLabel::QLabel;
  signals:
    void clicked();

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// The background picture, painted afresh at the device-pixel ratio of its screen.
class BackgroundView : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

class MainWindow : public QWidget {
    Q_OBJECT
  public:
    MainWindow();

    BackgroundView* background;
    QPushButton* saveAllButton;
    QPushButton* intervalButton;
    ClickableImage* saveAllIcon;
    ClickableImage* intervalIcon;

    // The two dialogs are made after this window, as at start-up.
    void SetDialogs(SaveAllDialog* saveAll, IntervalDialog* interval);

  public slots:
    void OnSaveAll();
    void OnInterval();

  private:
    void OpenAction(QDialog* dialog);
    SaveAllDialog* saveAllDialog_ = nullptr;
    IntervalDialog* intervalDialog_ = nullptr;
};

}  // namespace torv::gui
