/*
 * Builds one fixed-size dialog that works both as a self-closing splash and as an About box. The
 * constructor ends in Form_Load, which fills in the texts and starts a single-shot timer, so a
 * plain exec() ends by itself after two seconds. ShowHelp takes the other path: PrepareHelp
 * reveals OK and stops that timer before the modal wait begins.
 */
#include "fSplash.h"

#include <QFont>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "AppResources.h"
#include "common/mErrors.h"

namespace {
const char* const kModule = "fSplash";
// Note reads this and kAuthor with fromLatin1, so both must stay within Latin-1.
const char* const kContact = "nembo.log@example.org";
const char* const kAuthor = "The Nembo developer";
// Wrapped labels need a width to know their height.
const int kTextWidth = 420;
}  // namespace

fSplash::fSplash(QWidget* parent) : QDialog(parent) {
  InitAppResources();
  setObjectName(QStringLiteral("fSplash"));
  setWindowTitle(QStringLiteral("About Nembo Fishing Log"));
  setWindowIcon(AppIcon());
  setModal(true);

  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setPixmap(AppIcon().pixmap(96, 96));
  Image1->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

  lblTitle = new QLabel(QStringLiteral("Nembo Fishing Log"), this);
  lblTitle->setObjectName(QStringLiteral("lblTitle"));
  QFont title(QStringLiteral("Verdana"));
  title.setPointSizeF(15.75);
  title.setBold(true);
  lblTitle->setFont(title);

  lblVersion = new QLabel(this);
  lblVersion->setObjectName(QStringLiteral("lblVersion"));
  QFont version(QStringLiteral("Verdana"));
  version.setPointSizeF(11.25);
  version.setBold(true);
  lblVersion->setFont(version);

  Label1 = new QLabel(QStringLiteral("Written for anglers who like to know why the fish were biting."), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  QFont credits(QStringLiteral("Georgia"));
  credits.setPointSizeF(9);
  credits.setBold(true);
  Label1->setFont(credits);
  Label1->setWordWrap(true);
  Label1->setFixedWidth(kTextWidth);

  lblNote = new QLabel(this);
  lblNote->setObjectName(QStringLiteral("lblNote"));
  lblNote->setWordWrap(true);
  // Plain text keeps the note's line breaks; as rich text they would collapse into spaces.
  lblNote->setTextFormat(Qt::PlainText);
  lblNote->setFixedWidth(kTextWidth);
  lblNote->setTextInteractionFlags(Qt::TextSelectableByMouse);

  cmdOK = new QPushButton(QStringLiteral("OK"), this);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdOK->setDefault(true);
  cmdOK->setMinimumWidth(90);
  // Hidden for the splash; PrepareHelp shows it for the About box.
  cmdOK->setVisible(false);
  connect(cmdOK, &QPushButton::clicked, this, &fSplash::cmdOK_Click);

  tShow = new QTimer(this);
  tShow->setObjectName(QStringLiteral("tShow"));
  // Milliseconds, counted from the start in Form_Load, but the timeout only arrives while an event
  // loop runs.
  tShow->setInterval(2000);
  tShow->setSingleShot(true);
  connect(tShow, &QTimer::timeout, this, &fSplash::tShow_Timer);

  auto* text = new QVBoxLayout();
  text->addWidget(lblTitle);
  text->addWidget(lblVersion);
  text->addSpacing(6);
  text->addWidget(Label1);
  text->addSpacing(10);
  text->addWidget(lblNote);
  text->addStretch(1);
  auto* top = new QHBoxLayout();
  top->addWidget(Image1);
  top->addSpacing(12);
  top->addLayout(text, 1);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  buttons->addWidget(cmdOK);
  auto* all = new QVBoxLayout(this);
  all->setContentsMargins(16, 16, 16, 12);
  all->addLayout(top);
  all->addLayout(buttons);
  // The window follows the layout's size hint, so it makes room when OK becomes visible, and the
  // user can't resize it.
  all->setSizeConstraint(QLayout::SetFixedSize);

  // Must come last: it uses lblVersion, lblNote and tShow.
  Form_Load();
}

// Joins the three version macros with dots: 2, 1 and 0 give "Version 2.1.0".
QString fSplash::VersionLine() {
  return QStringLiteral("Version %1.%2.%3").arg(NEMBO_VERSION_MAJOR).arg(NEMBO_VERSION_MINOR).arg(NEMBO_VERSION_PATCH);
}

QString fSplash::Note() {
  const QString br = QStringLiteral("\r\n");
  return QStringLiteral("If you have any questions, comments, or encounter any errors while running ") +
         QStringLiteral("this program, please feel free to contact me by email at:") + br + br +
         QString::fromLatin1(kContact) + br + br +
         QStringLiteral("I will be only too happy to hear your comments and suggestions, as well as ") +
         QStringLiteral("rectifying any problems you might encounter") + br + br +
         QStringLiteral("For tide times and heights I recommend WXTide32, which Nembo can start from its "
                        "Tides button.") +
         br + br + QStringLiteral("Thank you") + br + br + QString::fromLatin1(kAuthor);
}

void fSplash::Form_Load() {
  Trap(kModule, "Form_Load", [&] {
    lblVersion->setText(VersionLine());
    QString shown = Note();
    // The label breaks lines at "\n"; the note itself keeps its pairs.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lblNote->setText(shown);
    tShow->start();
  });
}

// The flag is set before close(), so whoever waits on exec() already finds TimerFired() true. It
// is not reset afterwards.
void fSplash::tShow_Timer() {
  Trap(kModule, "tShow_Timer", [&] {
    timerFired_ = true;
    close();
  });
}

// Without the stop, the timer from the constructor would close the About box while it is being
// read. Trap gets the name "ShowHelp" here too, so both halves go by one routine name.
void fSplash::PrepareHelp() {
  Trap(kModule, "ShowHelp", [&] {
    cmdOK->setVisible(true);
    tShow->stop();
  });
}

void fSplash::ShowHelp() {
  PrepareHelp();
  Trap(kModule, "ShowHelp", [&] { exec(); });
}

// Closing ends the exec() loop but does not delete the dialog; its owner still holds it.
void fSplash::cmdOK_Click() {
  Trap(kModule, "cmdOK_Click", [&] { close(); });
}
