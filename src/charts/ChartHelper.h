#pragma once
// Charts shared by the windows: one look (antialiased, no animation, legend below) and
// the ways they are drawn and saved.
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVector>

class QChart;
class QChartView;
class QWidget;

namespace charts {

// A view with an empty chart, ready for one of the Show functions below.
QChartView* MakeChartView(QWidget* parent);

// Removes every series and axis, for a chart drawn by its own window.
void ClearChart(QChart* chart);

// Bars over named categories, with a line of a second series on its own axis at the
// right (from 0 to lineMax); a NaN in line is a category with no value. An empty list of categories leaves the chart empty with
// the title as its message.
void ShowBarsAndLine(QChart* chart, const QString& title, const QStringList& categories, const QString& barsName,
                     const QVector<double>& bars, const QString& lineName, const QVector<double>& line, double lineMax);

// A line over time: x in milliseconds since the epoch (UTC), y in the unit of yTitle.
void ShowTimeLine(QChart* chart, const QString& title, const QString& name, const QVector<QPointF>& points,
                  const QString& yTitle, const QString& timeFormat = QStringLiteral("dd MMM hh:mm"));

// Writes the chart as it is shown. Return an empty text on success, else why not.
QString SavePng(QChartView* view, const QString& path);
QString SaveSvg(QChartView* view, const QString& path);

}  // namespace charts
