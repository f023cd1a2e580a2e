#pragma once
// The RTF writer: the report as flowing content that word processors lay out themselves.
// A table: the column headings as header rows repeated on every page, then a table row
// per line of columns of each report row (long reports part it every hundred rows). The
// page header's other texts go into the document's header, the page numbering into its
// footer as page fields.
#include <QByteArray>
#include <QString>

class QIODevice;

namespace ar {

class Report;

// Writes the report, going through its rows again (Report::EachRow) and writing each as
// it comes, so memory does not grow with the report. false with a reason when the file
// could not be written; an existing file is replaced.
bool WriteRtf(Report& report, const QString& file, QString* error = nullptr);
bool WriteRtf(Report& report, QIODevice& out, QString* error = nullptr);

// Text escaped for RTF: "\", "{" and "}" escaped, non-ASCII as \uN? escapes.
QByteArray RtfEscape(const QString& text);

}  // namespace ar
