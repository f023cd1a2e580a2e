#pragma once
// Per-user settings, grouped by section under "Control Panel/<section>".
#include <QString>

class CRegSettings {
 public:
  QString GetSetting(const QString& section, const QString& key, const QString& defaultValue);
  bool SaveSetting(const QString& section, const QString& key, const QString& value);
  QString SubKey(const QString& section);
};

extern CRegSettings gSettings;
