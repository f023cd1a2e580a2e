#pragma once
// Comma-separated text as spreadsheets write and read it: cells quoted when they must be,
// CRLF between rows, a guard against cells that spreadsheets would run as formulas.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

namespace csv {

enum class Separator { Comma, Semicolon, Tab };
enum class Encoding { Utf8, Latin1, Utf16 };

char SeparatorChar(Separator s);
QString SeparatorName(Separator s);  // "comma", "semicolon", "tab"
QString EncodingName(Encoding e);    // "UTF-8", "Latin-1", "UTF-16"

// True for a plain decimal number such as -45, +3.5 or 1e3.
bool IsNumber(QStringView cell);
// A cell starting with = + - @ or ' that is not a number gets one leading apostrophe, so a
// spreadsheet shows it as text; Unguard removes exactly that apostrophe again.
QString Guard(const QString& cell);
QString Unguard(const QString& cell);

// Appends one row: cells guarded, quoted when they hold the separator, a quote, a line
// break or leading or trailing spaces; the row ends with CRLF.
void AppendRow(QByteArray& out, const QStringList& cells, char separator = ',');
inline const QByteArray kBom = QByteArrayLiteral("\xEF\xBB\xBF");

// The text of a file as UTF-8, whatever it was written in.
struct Text {
  QByteArray bytes;  // UTF-8
  qsizetype start = 0;  // after a byte-order mark
  bool valid = true;  // false: not valid text in the encoding asked for
};
// The encoding a file most likely uses: its byte-order mark, else UTF-8 when the bytes are
// valid UTF-8, else Latin-1.
Encoding DetectEncoding(const QByteArray& raw);
Text Decode(const QByteArray& raw, Encoding e);
// The separator of the first row: the one of comma, semicolon and tab found most often
// outside quotes (comma when none is).
Separator DetectSeparator(const Text& t);

// A problem found while splitting a row into cells.
struct SplitProblem {
  int column;  // 0-based
  QString why;
};

// Reads rows one by one from UTF-8 text. Line breaks inside quoted cells become "\n".
class Reader {
 public:
  Reader(const QByteArray& utf8, char separator, qsizetype start = 0, int firstLine = 1);
  bool AtEnd() const { return pos_ >= data_.size(); }
  // The next row; false at the end. offset and line say where the row starts.
  bool Next(QStringList& cells, QVector<SplitProblem>& problems);
  qsizetype RowOffset() const { return rowOffset_; }
  int RowLine() const { return rowLine_; }
  // Where the next row starts.
  qsizetype Position() const { return pos_; }
  int Line() const { return line_; }

 private:
  const QByteArray& data_;
  char sep_;
  qsizetype pos_;
  int line_;
  qsizetype rowOffset_ = 0;
  int rowLine_ = 0;
};

}  // namespace csv
