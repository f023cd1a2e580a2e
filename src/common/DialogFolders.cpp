/*
 * Chooses the folder a file dialog opens in, and stores the folder of the last chosen file in the
 * settings. Exports and pictures have separate keys in one section, written here on a choice and
 * read back on the next opening; the tide program bypasses the settings.
 */
#include "DialogFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "CRegSettings.h"
#include "Paths.h"

namespace {
const QString kSection = QStringLiteral("Qorvi");

// Any place other than Export gets the picture key, so callers must deal with TideProgram first.
QString KeyOf(DialogPlace place) {
  return place == DialogPlace::Export ? QStringLiteral("LastExportFolder") : QStringLiteral("LastPictureFolder");
}

QString ExistingOrHome(const QString& folder) {
  return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}
}  // namespace

QString DialogStartFolder(DialogPlace place) {
  if (place == DialogPlace::TideProgram) {
    const QString app = GetAppPath();
    return QFileInfo(app).isWritable() ? app : QDir::homePath();
  }
  const QString last = gSettings.GetSetting(kSection, KeyOf(place), QString());
  // A remembered folder may have gone since it was saved, so it is tested again.
  if (!last.isEmpty() && QFileInfo(last).isDir()) return last;
  return ExistingOrHome(QStandardPaths::writableLocation(
      place == DialogPlace::Export ? QStandardPaths::DocumentsLocation : QStandardPaths::PicturesLocation));
}

void RememberDialogFolder(DialogPlace place, const QString& chosenFile) {
  if (place == DialogPlace::TideProgram || chosenFile.isEmpty()) return;
  gSettings.SaveSetting(kSection, KeyOf(place), QFileInfo(chosenFile).absolutePath());
}
