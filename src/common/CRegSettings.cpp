/*
 * Reads and writes per-user text settings in an INI file, opening the store anew for each call and
 * building every path from SubKey and ValueName, so both directions agree.
 */
#include "CRegSettings.h"

#include <QSettings>

#include "mErrors.h"

CRegSettings gSettings;

namespace {
// "*" names the section's unnamed value.
QString ValueName(const QString& key) { return key == QLatin1String("*") ? QStringLiteral("Default") : key; }

// QSettings cannot be copied; returning it by value relies on C++17's guaranteed elision.
QSettings Store() {
  return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Nembo"),
                   QStringLiteral("Nembo"));
}
}  // namespace

QString CRegSettings::SubKey(const QString& section) {
  QString key;
  Trap("CRegSettings", "SubKey", [&] { key = QStringLiteral("Control Panel/") + section; });
  return key;
}

QString CRegSettings::GetSetting(const QString& section, const QString& key, const QString& defaultValue) {
  QString result = defaultValue;
  Trap("CRegSettings", "GetSetting", [&] {
    QSettings s = Store();
    const QString path = SubKey(section) + QLatin1Char('/') + ValueName(key);
    // Only an absent key gives the default; a stored empty text is returned as it is.
    if (!s.contains(path)) return;
    result = s.value(path).toString();
  });
  return result;
}

bool CRegSettings::SaveSetting(const QString& section, const QString& key, const QString& value) {
  bool ok = false;
  Trap("CRegSettings", "SaveSetting", [&] {
    QSettings s = Store();
    s.setValue(SubKey(section) + QLatin1Char('/') + ValueName(key), value);
    // Without sync the write would be deferred, and status could not yet report a failure to
    // write.
    s.sync();
    ok = s.status() == QSettings::NoError;
  });
  return ok;
}
