#pragma once
// Where the file dialogs open: where the user keeps files, not the program folder,
// which may be read-only and holds nothing of theirs.
#include <QString>

enum class DialogPlace {
  Export,       // saved reports: the last folder used, else Documents
  Picture,      // pictures of entries and locations: the last folder used, else Pictures
  TideProgram,  // the tide program: the program folder, else (not writable) the home folder
};

QString DialogStartFolder(DialogPlace place);
// Remembers, per user, the folder of a file chosen in that dialog.
void RememberDialogFolder(DialogPlace place, const QString& chosenFile);
