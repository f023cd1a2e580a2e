/*
 * Gives failures a number and a text, and reports them in the log and in a message box.
 * ReportError rethrows the current exception to learn its type, builds the message and passes it
 * to WriteErrorLog, which appends the entry and then shows the same message through the installed
 * host. Logging and showing catch their exceptions separately, so a failure in the first does not
 * stop the second.
 */
#include "mErrors.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QThread>
#include <new>

#include "Host.h"
#include "Paths.h"

namespace {

struct ErrText {
  ErrNo no;
  const char* text;
};

const ErrText kErrTable[] = {
    {ErrNo::TypeMismatch, "Type mismatch"},
    {ErrNo::Overflow, "Overflow"},
    {ErrNo::NoContainer, "The document has no record container"},
    {ErrNo::RecordNotFound, "Record not found"},
    {ErrNo::MissingField, "The record has fewer fields than expected"},
    {ErrNo::TooManyRecords, "Too many records"},
    {ErrNo::FileWrite, "The file could not be written"},
    {ErrNo::FileRead, "The file could not be read"},
    {ErrNo::FileChanged, "The file was not saved"},
    {ErrNo::OutOfMemory, "Out of memory"},
    {ErrNo::BadPicture, "Invalid picture"},
    {ErrNo::InvalidArgument, "Invalid procedure call or argument"},
    {ErrNo::Unexpected, "Unexpected error"},
};

const int kLogOpenAttempts = 5;
const int kLogRetryPauseMs = 50;

}  // namespace

QString ErrorDescription(ErrNo n) {
  for (const auto& e : kErrTable)
    if (e.no == n) return QString::fromLatin1(e.text);
  // Reached by a value cast to ErrNo that has no row in the table.
  return QStringLiteral("Unexpected error");
}

RunError::RunError(ErrNo n) : number(static_cast<int>(n)), description(ErrorDescription(n)) {}

RunError::RunError(ErrNo n, const QString& detail)
    : number(static_cast<int>(n)), description(ErrorDescription(n) + QStringLiteral(": ") + detail) {}

void ReportError(const QString& module, const QString& routine) {
  int number = static_cast<int>(ErrNo::Unexpected);
  QString description = ErrorDescription(ErrNo::Unexpected);
  if (auto ep = std::current_exception()) {
    try {
      // RunError and bad_alloc both derive from std::exception, so their handlers must stand
      // before the general one. Other standard exceptions keep the number 1999 and supply their
      // own text; anything else keeps both defaults.
      std::rethrow_exception(ep);
    } catch (const RunError& e) {
      number = e.number;
      description = e.description;
    } catch (const std::bad_alloc&) {
      number = static_cast<int>(ErrNo::OutOfMemory);
      description = ErrorDescription(ErrNo::OutOfMemory);
    } catch (const std::exception& e) {
      description = QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
  }
  const QString message = QString::fromLatin1(kErrorTag) + QStringLiteral("<") +
                          QString::number(number) + QStringLiteral("> error raised\r\n") +
                          description;
  WriteErrorLog(module, routine, message);
}

void WriteErrorLog(const QString& module, const QString& routine, const QString& message) {
  try {
    const QString path = GetDataPath() + QStringLiteral("/Nembo.log");
    QFile log(path);
    bool open = false;
    // A log marked read-only stays unchanged, even for a user whom the system would let write.
    const QFileInfo fi(path);
    // A log that does not exist yet counts as writable, so that opening it can create it.
    const bool readOnly = fi.exists() && !(fi.permissions() & QFileDevice::WriteOwner);
    for (int attempt = 0; attempt < kLogOpenAttempts && !open && !readOnly; ++attempt) {
      open = log.open(QIODevice::WriteOnly | QIODevice::Append);
      if (open) break;
      // Only a file held by someone else is worth another try.
      if (log.error() != QFileDevice::OpenError && log.error() != QFileDevice::PermissionsError) break;
      // No pause follows the last attempt: five tries sleep at most 4 * 50 = 200 ms, during which
      // the calling thread is blocked.
      if (attempt + 1 < kLogOpenAttempts) QThread::msleep(kLogRetryPauseMs);
    }
    if (open) {
      const QLocale loc = QLocale::system();
      const QDateTime now = QDateTime::currentDateTime();
      QString entry = QString(63, QLatin1Char('-')) + QStringLiteral("\r\n");
      entry += loc.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
               loc.toString(now.time(), QLocale::LongFormat) + QStringLiteral("\r\n");
      entry += QStringLiteral("Module = ") + module + QStringLiteral(", Routine = ") + routine +
               QStringLiteral("\r\n");
      // With an empty message the entry has three lines: dashes, date and time, module and
      // routine.
      if (!message.isEmpty()) entry += message + QStringLiteral("\r\n");
      log.write(entry.toUtf8());
      log.close();
    }
  } catch (...) {
  }
  try {
    Host().MessageBox(QStringLiteral("An error has occurred in Nembo in ") + module +
                          QLatin1Char('.') + routine + QStringLiteral("\r\n") + message,
                      QStringLiteral("Nembo Error"), MsgIcon::Information, MsgButtons::OK,
                      MsgResult::OK);
  } catch (...) {
  }
}
