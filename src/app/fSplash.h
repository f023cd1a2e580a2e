#pragma once
// The About window; at start-up the same window is a splash that closes itself.
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

class fSplash : public QDialog {
  Q_OBJECT

 public:
  explicit fSplash(QWidget* parent = nullptr);

  // Shows the window as About box: OK visible, no timer, modal until OK.
  void ShowHelp();
  // The preparing part of ShowHelp, without the modal wait.
  void PrepareHelp();
  // Whether the splash timer has closed the window.
  bool TimerFired() const { return timerFired_; }

  QLabel* Image1;
  QLabel* lblTitle;
  QLabel* lblVersion;
  QLabel* Label1;
  QLabel* lblNote;
  QPushButton* cmdOK;
  QTimer* tShow;

  static QString VersionLine();
  static QString Note();

 private:
  void Form_Load();
  void tShow_Timer();
  void cmdOK_Click();

  bool timerFired_ = false;
};
