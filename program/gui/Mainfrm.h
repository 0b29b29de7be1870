// The main window: the background picture and the two actions, each with a link
// button and a clickable icon.
#pragma once

#include <QLabel>
#include <QWidget>

class QPushButton;
class TSaveAllDialog;
class TSnapDialog;

// An image area that reacts to a click.
class TClickableImage : public QLabel {
    Q_OBJECT
  public:
    using QLabel::QLabel;
  signals:
    void clicked();

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class TMainForm : public QWidget {
    Q_OBJECT
  public:
    TMainForm();

    QLabel* Image1;
    QPushButton* SaveAllButton;
    QPushButton* SnapButton;
    TClickableImage* SaveAllImage;
    TClickableImage* Image3;

    // The two dialogs are made after this window, as at start-up.
    void SetDialogs(TSaveAllDialog* saveAll, TSnapDialog* snap);

  public slots:
    void SaveAllButtonClick();
    void SnapButtonClick();

  private:
    void OpenAction(QDialog* dialog);
    TSaveAllDialog* saveAllDialog_ = nullptr;
    TSnapDialog* snapDialog_ = nullptr;
};
