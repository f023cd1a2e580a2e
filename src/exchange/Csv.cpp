/*
 * Turns cells into CSV bytes and CSV bytes back into cells. For writing, AppendRow guards, quotes
 * and encodes cells straight into one byte buffer. For reading, the steps go in this order:
 * DetectEncoding picks an encoding, Decode turns the raw bytes into UTF-8 and notes where the text
 * starts after a mark, DetectSeparator looks at the first row from there, and a Reader walks the
 * bytes row by row. The Reader leaves guard apostrophes in place, so its caller has to pass cells
 * through Unguard.
 */
#include "exchange/Csv.h"

#include <QStringDecoder>
#include <cstring>

namespace csv {

char SeparatorChar(Separator s) {
  switch (s) {
    case Separator::Semicolon: return ';';
    case Separator::Tab: return '\t';
    case Separator::Comma: break;
  }
  return ',';
}

QString SeparatorName(Separator s) {
  switch (s) {
    case Separator::Semicolon: return QStringLiteral("semicolon");
    case Separator::Tab: return QStringLiteral("tab");
    case Separator::Comma: break;
  }
  return QStringLiteral("comma");
}

QString EncodingName(Encoding e) {
  switch (e) {
    case Encoding::Latin1: return QStringLiteral("Latin-1");
    case Encoding::Utf16: return QStringLiteral("UTF-16");
    case Encoding::Utf8: break;
  }
  return QStringLiteral("UTF-8");
}

// Scans by hand: sign, digits, fraction, exponent, and then the end of the text must be reached.
// "5." and ".5" pass; "1,5", "1e" and " 5" do not.
bool IsNumber(QStringView s) {
  qsizetype i = 0;
  const qsizetype n = s.size();
  auto digit = [&](qsizetype k) { return k < n && s[k] >= QLatin1Char('0') && s[k] <= QLatin1Char('9'); };
  if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) ++i;
  bool digits = false;
  while (digit(i)) ++i, digits = true;
  if (i < n && s[i] == QLatin1Char('.')) {
    ++i;
    while (digit(i)) ++i, digits = true;
  }
  // At least one digit must stand before or after the point, which turns away "", "-" and ".".
  if (!digits) return false;
  if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
    ++i;
    if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) ++i;
    if (!digit(i)) return false;
    while (digit(i)) ++i;
  }
  return i == n;
}

namespace {
// The apostrophe belongs to the set so that Guard also doubles one the cell already had: '=x
// becomes ''=x, and Unguard gives '=x back.
bool IsFormulaStart(QChar c) {
  return c == QLatin1Char('=') || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('@') ||
         c == QLatin1Char('\'');
}
}  // namespace

QString Guard(const QString& cell) {
  // The empty test must come before cell[0]. "-45" stays as it is, while "-45 m" becomes "'-45 m".
  if (cell.isEmpty() || !IsFormulaStart(cell[0]) || IsNumber(cell)) return cell;
  return QLatin1Char('\'') + cell;
}

QString Unguard(const QString& cell) {
  // An apostrophe before an ordinary character is text, so 'tis keeps it; so does a cell that is a
  // single apostrophe.
  if (cell.size() >= 2 && cell[0] == QLatin1Char('\'') && IsFormulaStart(cell[1])) return cell.mid(1);
  return cell;
}

namespace {
bool NeedsQuotes(QStringView c, char separator) {
  if (c.isEmpty()) return false;
  if (c.front() == QLatin1Char(' ') || c.back() == QLatin1Char(' ')) return true;
  for (const QChar ch : c) {
    const char16_t u = ch.unicode();
    if (u == char16_t(separator) || u == u'"' || u == u'\n' || u == u'\r') return true;
  }
  return false;
}

// Appends the cell as UTF-8 and, inside quotes, doubles each quote: 5" rod is written as 5"" rod.
void AppendText(QByteArray& out, QStringView c, bool quoted) {
  // Most cells are ASCII: copied byte by byte without a UTF-8 copy of their own.
  bool ascii = true;
  for (const QChar ch : c) ascii = ascii && ch.unicode() < 0x80;
  if (!ascii) {
    const QByteArray u = c.toUtf8();
    if (!quoted) {
      out += u;
      return;
    }
    // Testing single bytes is enough, since in UTF-8 the byte of a quote does not occur inside a
    // longer character.
    for (const char ch : u) {
      if (ch == '"') out += '"';
      out += ch;
    }
    return;
  }
  for (const QChar ch : c) {
    const char b = char(ch.unicode());
    if (quoted && b == '"') out += '"';
    out += b;
  }
}
}  // namespace

void AppendRow(QByteArray& out, const QStringList& cells, char separator) {
  for (qsizetype i = 0; i < cells.size(); ++i) {
    if (i > 0) out += separator;
    const QString& raw = cells[i];
    // The same test as Guard, made here so that no guarded copy of the string is needed.
    const bool guard = !raw.isEmpty() && IsFormulaStart(raw[0]) && !IsNumber(raw);
    const bool quote = NeedsQuotes(raw, separator);  // the apostrophe changes neither end's spaces
    if (quote) out += '"';
    // The apostrophe goes inside the quotes, so that it is part of the cell when read back and
    // Unguard finds it.
    if (guard) out += '\'';
    AppendText(out, raw, quote);
    if (quote) out += '"';
  }
  out += "\r\n";
}

namespace {
bool IsUtf8(const QByteArray& b, qsizetype from) {
  const auto* p = reinterpret_cast<const unsigned char*>(b.constData());
  const qsizetype n = b.size();
  for (qsizetype i = from; i < n;) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    int more = 0;
    // min is the smallest code point that needs this many bytes. C0 80 decodes to 0, below 0x80,
    // and is refused as an overlong form.
    unsigned min = 0;
    unsigned cp = 0;
    if ((c & 0xE0) == 0xC0) more = 1, min = 0x80, cp = c & 0x1F;
    else if ((c & 0xF0) == 0xE0) more = 2, min = 0x800, cp = c & 0x0F;
    else if ((c & 0xF8) == 0xF0) more = 3, min = 0x10000, cp = c & 0x07;
    else return false;
    // The last byte of the sequence is at i + more, so a character cut off by the end of the data
    // is invalid.
    if (i + more >= n) return false;
    for (int k = 1; k <= more; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += more + 1;
  }
  return true;
}

bool StartsWith(const QByteArray& b, const char* prefix, qsizetype n) {
  return b.size() >= n && std::memcmp(b.constData(), prefix, size_t(n)) == 0;
}
}  // namespace

// The marks are tested first, and UTF-16 is recognised by its mark alone. Plain ASCII and empty
// input count as UTF-8; Latin-1 is the fallback because any byte has a meaning in it.
Encoding DetectEncoding(const QByteArray& raw) {
  if (StartsWith(raw, "\xEF\xBB\xBF", 3)) return Encoding::Utf8;
  if (StartsWith(raw, "\xFF\xFE", 2) || StartsWith(raw, "\xFE\xFF", 2)) return Encoding::Utf16;
  return IsUtf8(raw, 0) ? Encoding::Utf8 : Encoding::Latin1;
}

Text Decode(const QByteArray& raw, Encoding e) {
  Text t;
  switch (e) {
    case Encoding::Utf8:
      t.bytes = raw;  // shared, not copied
      t.start = StartsWith(raw, "\xEF\xBB\xBF", 3) ? 3 : 0;
      t.valid = IsUtf8(raw, t.start);
      break;
    case Encoding::Latin1: {
      // Byte by byte: no intermediate UTF-16 copy of a large file.
      qsizetype high = 0;
      // Each byte from 0x80 up becomes two, so counting them first gives the exact size to
      // reserve.
      for (const char c : raw) high += (static_cast<unsigned char>(c) >= 0x80);
      t.bytes.reserve(raw.size() + high);
      for (const char c : raw) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x80) {
          t.bytes += c;
        } else {
          // The top two bits go into the first byte and the low six into the second: E9 becomes C3
          // A9.
          t.bytes += char(0xC0 | (u >> 6));
          t.bytes += char(0x80 | (u & 0x3F));
        }
      }
      break;
    }
    case Encoding::Utf16: {
      const bool be = StartsWith(raw, "\xFE\xFF", 2);
      QStringDecoder d(be ? QStringConverter::Utf16BE : QStringConverter::Utf16LE);
      const QString s = d.decode(raw);
      // An odd number of bytes leaves half a UTF-16 unit over, so the text is marked invalid.
      t.valid = !d.hasError() && raw.size() % 2 == 0;
      t.bytes = s.toUtf8();
      t.start = StartsWith(t.bytes, "\xEF\xBB\xBF", 3) ? 3 : 0;
      break;
    }
  }
  return t;
}

Separator DetectSeparator(const Text& t) {
  int comma = 0, semicolon = 0, tab = 0;
  bool quoted = false;
  for (qsizetype i = t.start; i < t.bytes.size(); ++i) {
    const char c = t.bytes[i];
    // A doubled quote flips the state twice and so leaves it unchanged.
    if (c == '"') quoted = !quoted;
    else if (quoted) continue;
    else if (c == '\n' || c == '\r') break;
    else if (c == ',') ++comma;
    else if (c == ';') ++semicolon;
    else if (c == '\t') ++tab;
  }
  // Comma wins a tie with either of the others, and semicolon wins a tie with tab.
  if (semicolon > comma && semicolon >= tab) return Separator::Semicolon;
  if (tab > comma && tab > semicolon) return Separator::Tab;
  return Separator::Comma;
}

// Keeps a reference to utf8, so the array must outlive the reader. start must be the beginning of
// a row and firstLine its line number.
Reader::Reader(const QByteArray& utf8, char separator, qsizetype start, int firstLine)
    : data_(utf8), sep_(separator), pos_(start), line_(firstLine) {}

bool Reader::Next(QStringList& cells, QVector<SplitProblem>& problems) {
  cells.clear();
  problems.clear();
  // Noted before anything is read, so that a new Reader given this offset and line reads the same
  // row again.
  rowOffset_ = pos_;
  rowLine_ = line_;
  const qsizetype n = data_.size();
  if (pos_ >= n) return false;
  const char* d = data_.constData();
  for (;;) {
    const int column = int(cells.size());
    if (pos_ < n && d[pos_] == '"') {
      const int openedOn = line_;
      ++pos_;
      QByteArray buf;
      bool closed = false;
      while (pos_ < n) {
        const char* q = static_cast<const char*>(std::memchr(d + pos_, '"', size_t(n - pos_)));
        const qsizetype stop = q ? q - d : n;
        for (qsizetype i = pos_; i < stop; ++i) {
          const char c = d[i];
          // CRLF and a lone CR both become one "\n" and count as one line.
          if (c == '\r') {
            buf += '\n';
            ++line_;
            if (i + 1 < stop && d[i + 1] == '\n') ++i;
          } else {
            if (c == '\n') ++line_;
            buf += c;
          }
        }
        pos_ = stop;
        if (!q) break;
        // Two quotes in a row stand for one quote in the text and the cell goes on; a single one
        // closes it.
        if (pos_ + 1 < n && d[pos_ + 1] == '"') {
          buf += '"';
          pos_ += 2;
          continue;
        }
        ++pos_;
        closed = true;
        break;
      }
      // The cell is still delivered with the problem. The message uses openedOn because line_ has
      // moved on to the end of the file by now.
      if (!closed) {
        problems.push_back({column, QStringLiteral("the quote opened on line %1 is never closed, so the rest of the "
                                                   "file is in this cell")
                                        .arg(openedOn)});
      } else if (pos_ < n && d[pos_] != sep_ && d[pos_] != '\r' && d[pos_] != '\n') {
        problems.push_back({column, QStringLiteral("text follows the closing quote")});
        // The stray text is kept: "ab"c gives abc along with the problem.
        const qsizetype from = pos_;
        while (pos_ < n && d[pos_] != sep_ && d[pos_] != '\r' && d[pos_] != '\n') ++pos_;
        buf.append(d + from, pos_ - from);
      }
      cells.push_back(QString::fromUtf8(buf));
    } else {
      // In a cell that does not start with a quote, later quotes are ordinary text.
      const qsizetype from = pos_;
      while (pos_ < n && d[pos_] != sep_ && d[pos_] != '\r' && d[pos_] != '\n') ++pos_;
      cells.push_back(QString::fromUtf8(d + from, pos_ - from));
    }
    if (pos_ >= n) return true;
    const char c = d[pos_];
    if (c == sep_) {
      ++pos_;
      // A separator as the file's last byte is followed by one more empty cell: "a,b," has three.
      if (pos_ >= n) {
        cells.push_back(QString());
        return true;
      }
      continue;
    }
    // End of the row: CRLF, LF or a lone CR.
    ++pos_;
    if (c == '\r' && pos_ < n && d[pos_] == '\n') ++pos_;
    ++line_;
    return true;
  }
}

}  // namespace csv
