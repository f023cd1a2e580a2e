/*
 * Hosts the picture panel and links it to the entry through callbacks: the panel reads and commits
 * the picture text through the editor, and passes change, save and focus requests on to the
 * window.
 */
#include "PictureTab.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "EntryEditor.h"
#include "locations/cPicturePanel.h"
#include "store/EntryLayout.h"

PictureTab::PictureTab(EntryFormHost& host) : EntryForm(host, 3) {
  auto* v = new QVBoxLayout(this);
  picPanel = new cPicturePanel(6720, 3435, cPicturePanel::kEntryEditor, this);
  // The panel can ask for the picture when no entry is live; it then gets an empty text.
  picPanel->SetHost({QStringLiteral("fEntry"), [this] { return editor_.Live() ? editor_.entry().Picture : QString(); },
                     [this](const QString& p) { editor_.CommitText(entry::kPicture, p, "cmdLoad_Click"); },
                     [this] { editor_.SetChanged(true); }, [this] { host_.syncSave(); },
                     [this] { host_.focusClose(Qt::OtherFocusReason); }});
  picPanel->cmdLoad->setAutoDefault(false);
  picPanel->cmdRemove->setAutoDefault(false);
  v->addWidget(picPanel, 0, Qt::AlignTop | Qt::AlignHCenter);
  v->addStretch(1);
}

void PictureTab::Reset() { picPanel->ResetPanel(); }
void PictureTab::Open() { picPanel->Open(); }
void PictureTab::FocusFirst() { host_.focusClose(Qt::TabFocusReason); }
