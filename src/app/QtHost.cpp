/*
 * Carries out the program's requests for message boxes, file dialogs, program starts and the beep
 * with Qt. MessageBox and FileDialog translate the caller's own enums, filter text and flags into
 * Qt's, run the dialog modally over DialogParent and translate the answer back, so callers see no
 * Qt dialog types. The class keeps no state, but its dialogs need a QApplication.
 */
#include "QtHost.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFont>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QUrl>

namespace {

// Dialog flags the callers pass, with the meaning they had on the common dialogs.
constexpr int kFlagOverwritePrompt = 2;
// Only these two bits are looked at. RunTideProgram, for one, passes 4 | 256, which has neither,
// so its dialog also accepts a name that does not exist.
constexpr int kFlagFileMustExist = 0x1000;

// No default branch, so that the compiler can warn about a new value; the return below the switch
// covers values outside the enum.
QMessageBox::StandardButton ToQt(MsgResult r) {
  switch (r) {
    case MsgResult::OK: return QMessageBox::Ok;
    case MsgResult::Cancel: return QMessageBox::Cancel;
    case MsgResult::Abort: return QMessageBox::Abort;
    case MsgResult::Retry: return QMessageBox::Retry;
    case MsgResult::Ignore: return QMessageBox::Ignore;
    case MsgResult::Yes: return QMessageBox::Yes;
    case MsgResult::No: return QMessageBox::No;
  }
  return QMessageBox::Ok;
}

// The order counts: MessageBox falls back on the first one as its default.
QList<MsgResult> ButtonsOf(MsgButtons b) {
  switch (b) {
    case MsgButtons::OK: return {MsgResult::OK};
    case MsgButtons::OKCancel: return {MsgResult::OK, MsgResult::Cancel};
    case MsgButtons::AbortRetryIgnore: return {MsgResult::Abort, MsgResult::Retry, MsgResult::Ignore};
    case MsgButtons::YesNoCancel: return {MsgResult::Yes, MsgResult::No, MsgResult::Cancel};
    case MsgButtons::YesNo: return {MsgResult::Yes, MsgResult::No};
    case MsgButtons::RetryCancel: return {MsgResult::Retry, MsgResult::Cancel};
  }
  return {MsgResult::OK};
}

QMessageBox::Icon IconOf(MsgIcon i) {
  switch (i) {
    case MsgIcon::None: return QMessageBox::NoIcon;
    case MsgIcon::Critical: return QMessageBox::Critical;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::Exclamation: return QMessageBox::Warning;
    case MsgIcon::Information: return QMessageBox::Information;
  }
  return QMessageBox::NoIcon;
}

// A modal window comes first, so a box opened from a dialog stacks over that dialog. Null when no
// window is active.
QWidget* DialogParent() {
  if (QWidget* w = QApplication::activeModalWidget()) return w;
  return QApplication::activeWindow();
}

}  // namespace

MsgResult QtHost::MessageBox(const QString& text, const QString& title, MsgIcon icon, MsgButtons buttons,
                             MsgResult defaultButton) {
  QString shown = text;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QMessageBox box(IconOf(icon), title, shown, QMessageBox::NoButton, DialogParent());
  const QList<MsgResult> offered = ButtonsOf(buttons);
  // Remembers which Qt button stands for which answer, for the default button and for reading the
  // click.
  QList<QPair<QAbstractButton*, MsgResult>> map;
  for (MsgResult r : offered) map.append({box.addButton(ToQt(r)), r});
  // A default that is not offered gives way to the first button: YesNo with OK as default makes
  // Yes the default.
  MsgResult def = offered.contains(defaultButton) ? defaultButton : offered.first();
  for (const auto& [button, r] : map)
    if (r == def) box.setDefaultButton(static_cast<QPushButton*>(button));
  // Escape answers Cancel where there is one, otherwise the only button.
  if (offered.contains(MsgResult::Cancel))
    box.setEscapeButton(box.button(QMessageBox::Cancel));
  else if (offered.size() == 1)
    box.setEscapeButton(map.first().first);
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  for (const auto& [button, r] : map)
    if (button == clicked) return r;
  // Closed without a button (window manager close): the escape answer.
  return offered.contains(MsgResult::Cancel) ? MsgResult::Cancel : def;
}

void QtHost::Beep() { QApplication::beep(); }

// "Logs|*.xml;*.bak|All|*" gives "Logs (*.xml *.bak)" and "All (*)". A last description without a
// pattern is dropped, and an empty filter gives an empty list.
QStringList QtHost::NameFilters(const QString& filter) {
  QStringList out;
  const QStringList parts = filter.split(QLatin1Char('|'));
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& p : patterns) p = p.trimmed();
    out.append(parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
  }
  return out;
}

std::optional<QString> QtHost::FileDialog(const FileDialogRequest& request) {
  QFileDialog dlg(DialogParent(), request.title, request.folder);
  // The Qt dialog behaves alike on every desktop, and its options are honoured.
  dlg.setOption(QFileDialog::DontUseNativeDialog, true);
  dlg.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  if (request.save)
    dlg.setFileMode(QFileDialog::AnyFile);
  else
    dlg.setFileMode((request.flags & kFlagFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  // Qt asks before overwriting by default, so the question is switched off only for a save without
  // the flag.
  if (request.save && !(request.flags & kFlagOverwritePrompt)) dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
  const QStringList filters = NameFilters(request.filter);
  if (!filters.isEmpty()) dlg.setNameFilters(filters);
  // The list shows each description as the caller wrote it, without Qt's pattern suffix.
  dlg.setOption(QFileDialog::HideNameFilterDetails, true);
  QString ext = request.defaultExt;
  // ".csv" becomes "csv"; an extension that ends up empty sets no suffix.
  if (ext.startsWith(QLatin1Char('.'))) ext.remove(0, 1);
  // An extension of "WXTide32.exe" names a file rather than a suffix; keep only the suffix.
  if (ext.contains(QLatin1Char('.'))) ext = ext.section(QLatin1Char('.'), -1);
  if (!ext.isEmpty()) dlg.setDefaultSuffix(ext);
  if (!request.fileName.isEmpty()) dlg.selectFile(request.fileName);
  // Cancel and an empty choice both come back as nullopt, so callers have one case to handle.
  if (dlg.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dlg.selectedFiles();
  if (chosen.isEmpty() || chosen.first().isEmpty()) return std::nullopt;
  return chosen.first();
}

// The started program runs on after Nembo ends. False when it could not be started.
bool QtHost::StartProgram(const QString& program, const QStringList& arguments) {
  return QProcess::startDetached(program, arguments);
}

bool QtHost::OpenInTextEditor(const QString& file) { return QDesktopServices::openUrl(QUrl::fromLocalFile(file)); }

// Qt turns to a substitute only where the named family is not installed.
void InstallFontSubstitutions() {
  QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"));
  QFont::insertSubstitution(QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans"));
  QFont::insertSubstitution(QStringLiteral("Georgia"), QStringLiteral("DejaVu Serif"));
  QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
}
