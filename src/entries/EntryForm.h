#pragma once
// The entry editor's tabs. Each tab is a form that builds its own boxes and binds them to
// the working entry held by the EntryEditor; the window around them keeps the tab widget,
// the buttons and the save and close flow.
#include <QLabel>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

class EntryEditor;
class LeaveGuard;
class QButtonGroup;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
struct LogEntry;

// A label used as a click target; it never takes the focus.
class cClickLabel : public QLabel {
  Q_OBJECT
 public:
  explicit cClickLabel(const QString& text, QWidget* parent = nullptr);
 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;
};

// What a tab's form uses of the window around it.
struct EntryFormHost {
  EntryEditor& editor;
  LeaveGuard& guard;
  // Save follows typing in the box while it differs from the entry.
  std::function<void(QLineEdit* box, std::function<bool()> differs)> watchTyping;
  std::function<void(QComboBox* box, std::function<bool()> differs)> watchChoice;
  std::function<void()> syncSave;
  // True while the window fills its boxes from the entry.
  std::function<bool()> loading;
  // The Close button takes the focus.
  std::function<void(Qt::FocusReason)> focusClose;
};

class EntryForm : public QWidget {
  Q_OBJECT
 public:
  // The page of tab number tab ("tab0" ...).
  EntryForm(EntryFormHost& host, int tab);

  // Shows the entry being opened.
  virtual void Load(const LogEntry& e) = 0;
  // Empties what a new entry starts without.
  virtual void Clear() = 0;
  // Where the focus goes when the tab comes up.
  virtual void FocusFirst() = 0;
  // The single-line box showing a field, nullptr when this tab has none.
  virtual QLineEdit* BoxOf(int field) const;
  // Shows a calculated text in the field's box, marked (with a beep) when it was refused.
  // False when this tab has no box for the field.
  bool ShowCalculated(int field, const QString& text, bool accepted);

  // Length as the limits count it: a line break is a carriage return and a line feed.
  static int LimitLength(const QString& t);

 protected:
  struct OptionBinding {
    QButtonGroup* group;
    int field;
    const char* routine;
  };
  struct PlainBinding {
    QLineEdit* box;
    int field;
    const char* routine;
  };
  struct MultiBinding {
    QPlainTextEdit* box;
    int field;
    int maxLength;
    const char* routine;
  };

  QButtonGroup* MakeOptions(const char* name, QWidget* parent, const QStringList& captions);
  static QLineEdit* MakeBox(const char* name, QWidget* parent, int maxLength, int width);
  static QPlainTextEdit* MakeMultiBox(const char* name, QWidget* parent);
  static QLabel* Label(const QString& text, QWidget* parent) { return new QLabel(text, parent); }
  // A grid in frame with a caption and its box on each row.
  static QGridLayout* CaptionedRows(QWidget* frame, const std::vector<std::pair<QString, QWidget*>>& rows);

  // Each option group commits its choice; each plain box commits its text on leaving it;
  // each multi-line box commits on leaving it and holds typing to its limit.
  void BindOptions(std::vector<OptionBinding> options);
  void BindPlains(std::vector<PlainBinding> plains);
  void BindMultis(std::vector<MultiBinding> multis);
  // Save lights while box, being typed in, differs from the entry's field.
  void WatchTyping(QLineEdit* box, int field);

  // The stored choice of every option group, committed as a click would.
  void LoadOptions(const LogEntry& e);
  void LoadMultis(const LogEntry& e);
  static void ClearOptions(QButtonGroup* g);
  // A stored text longer than the box's limit is shown whole, never cut.
  static void SetBoxText(QLineEdit* box, const QString& text);
  const MultiBinding* MultiOf(int field) const;
  // A box that failed its check is coloured until it passes.
  static void MarkBad(QWidget* box);
  static void MarkGood(QWidget* box);
  static bool IsBad(QWidget* box);
  bool MultiBox_Validate(const MultiBinding& b);

  EntryFormHost& host_;
  EntryEditor& editor_;
  std::vector<OptionBinding> options_;
  std::vector<PlainBinding> plains_;
  std::vector<MultiBinding> multis_;

 private:
  // Selects option index and runs the group's commit rule.
  void SelectOption(const OptionBinding& b, int index);
  void FitMultiLine(const MultiBinding& b);
};

// Frames whose title starts with "*" hold calculated data and say so in their tip.
QGroupBox* EntryFrame(const QString& title, QWidget* parent);
void EntryTabOrder(const QList<QWidget*>& order);
