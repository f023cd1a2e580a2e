#pragma once
// Run-time failures and the one way they are reported: the routine that fails throws,
// the routine at the edge catches and calls ReportError, which logs and tells the user.
#include <QString>
#include <exception>
#include <utility>

// Our own failures; numbers and texts come from the table in mErrors.cpp.
enum class ErrNo : int {
  TypeMismatch = 1013,      // a text that should be a number is not
  Overflow = 1006,          // a number outside the range of its type
  NoContainer = 1091,       // a document without its record container
  RecordNotFound = 1092,    // no record with the asked number
  MissingField = 1093,      // a record with fewer fields than the reader asks for
  TooManyRecords = 1094,    // more records than a 16-bit count can hold
  FileWrite = 1075,         // a file could not be written
  FileRead = 1076,          // a file could not be read
  FileChanged = 1077,       // another program changed a file after we read it
  OutOfMemory = 1007,       // memory ran out
  BadPicture = 1481,        // a picture that cannot be decoded
  InvalidArgument = 1005,   // a value a routine cannot work with
  Unexpected = 1999,        // anything else
};

struct RunError : std::exception {
  int number;
  QString description;
  RunError(int n, QString d) : number(n), description(std::move(d)) {}
  explicit RunError(ErrNo n);           // the table's description
  RunError(ErrNo n, const QString& detail);  // the table's description, ": ", detail
  const char* what() const noexcept override { return "RunError"; }
};

// The two letters that start line 4 of a log entry.
inline constexpr const char* kErrorTag = "Qt";

QString ErrorDescription(ErrNo n);

// Call only from a catch block (or with std::current_exception() set): logs the
// current failure to Nembo.log and shows "Nembo Error".
void ReportError(const QString& module, const QString& routine);

// Writes the five-line log entry and shows the message box; failures writing the log
// are ignored and the message box is still shown.
void WriteErrorLog(const QString& module, const QString& routine, const QString& message);

// Runs body under the failure trap: a failure is reported under module.routine and
// false is returned; true when the body completed.
template <class F>
bool Trap(const char* module, const char* routine, F&& body) {
  try {
    body();
    return true;
  } catch (...) {
    ReportError(QString::fromLatin1(module), QString::fromLatin1(routine));
    return false;
  }
}

// Like Trap, but the failure is swallowed silently (for routines that carry on).
template <class F>
bool Ignore(F&& body) {
  try {
    body();
    return true;
  } catch (...) {
    return false;
  }
}
