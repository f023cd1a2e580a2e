#pragma once
// Drawing the produced pages, and the PDF writer.
#include <QPageLayout>
#include <QPainter>
#include <QString>

#include "Report.h"

namespace ar {

// The text a page item shows and where its line starts, given the page count (-1: not
// known, so the count and the word before it are left out).
QString ItemText(const TextItem& t, int pageCount);
double ItemX(const TextItem& t, int pageCount);

// The paper of a report's pages: A4 in its orientation, without margins (the pages hold
// their own).
QPageLayout PageLayoutOf(const Report& r);

// Draws page index (0-based) on a painter whose device has dpi dots per inch, with the
// paper's top left corner at the painter's origin. The caller paints the background.
void RenderPage(QPainter& painter, const Report& report, int index, double dpi);

// A page as an image at dpi, white paper, with its dots-per-metre set.
QImage PageImage(const Report& report, int index, double dpi);

// Writes every page of a finished report; false with a reason when the file could not be
// written. An existing file is replaced.
bool WritePdf(const Report& report, const QString& file, QString* error = nullptr);
}  // namespace ar
