/*
 * Builds and fills Qt charts and writes them to PNG or SVG files. MakeChartView supplies an empty
 * chart, and each Show function clears it before adding its own series and axes, so one view can
 * be refilled any number of times. With no data the Show functions stop after the title and hide
 * the legend. The save functions draw the view at its present size and report failure as text.
 */
#include "ChartHelper.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFile>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QSvgGenerator>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace charts {

namespace {
void Clear(QChart* chart) {
  chart->removeAllSeries();
  for (QAbstractAxis* a : chart->axes()) {
    // removeAxis hands ownership back to the caller, so without the delete each refill would leak
    // its old axes. removeAllSeries deletes the series itself.
    chart->removeAxis(a);
    delete a;
  }
}
}  // namespace

void ClearChart(QChart* chart) { Clear(chart); }

QChartView* MakeChartView(QWidget* parent) {
  auto* chart = new QChart;
  chart->setAnimationOptions(QChart::NoAnimation);
  chart->legend()->setAlignment(Qt::AlignBottom);
  chart->setMargins(QMargins(4, 4, 4, 4));
  // The view takes ownership of the chart, and the parent, if there is one, owns the view.
  auto* view = new QChartView(chart, parent);
  view->setRenderHint(QPainter::Antialiasing);
  view->setMinimumSize(360, 240);
  return view;
}

void ShowBarsAndLine(QChart* chart, const QString& title, const QStringList& categories, const QString& barsName,
                     const QVector<double>& bars, const QString& lineName, const QVector<double>& line, double lineMax) {
  Clear(chart);
  chart->setTitle(title);
  if (categories.isEmpty()) {
    chart->legend()->hide();
    return;
  }
  chart->legend()->show();
  const bool upright = categories.size() > 8;
  auto* set = new QBarSet(barsName);
  for (double b : bars) *set << b;
  auto* barSeries = new QBarSeries;
  barSeries->append(set);
  chart->addSeries(barSeries);

  // One word a line, upright when there are many: "Waxing crescent" and "Waxing gibbous"
  // stay whole and apart where one line would be cut to "Waxing..." in a narrow column.
  QStringList labels;
  // Escaping comes first, so that the inserted <br> tags stay markup. Categories must differ from
  // each other: QBarCategoryAxis drops a repeated label, and later bars would then stand under the
  // wrong names.
  for (const QString& c : categories)
    labels << c.toHtmlEscaped().replace(QLatin1Char(' '), QStringLiteral("<br>")).replace(QLatin1Char('-'), QStringLiteral("-<br>"));
  auto* x = new QBarCategoryAxis;
  x->append(labels);
  if (upright) {
    x->setLabelsAngle(-90);
    x->setTruncateLabels(false);
  }
  // A series can be attached only to an axis that is already on the chart, and must be on the
  // chart itself; this order holds for every axis here.
  chart->addAxis(x, Qt::AlignBottom);
  barSeries->attachAxis(x);

  // Counts are whole numbers: ticks one, two, five... apart, never a row of "0"s.
  const double top = bars.isEmpty() ? 1.0 : std::max(1.0, *std::max_element(bars.begin(), bars.end()));
  double step = 1;
  // The factors 2, 2.5, 2 repeat, giving 1, 2, 5, 10, 20, 50 and so on until at most five steps
  // reach the top. A top of 37 stops at step 10, so the axis ends at 40 with five ticks.
  for (int k = 0; top / step > 5; ++k) step = (k % 3 == 1 ? 2.5 : 2.0) * step;
  const double axisTop = std::ceil(top / step) * step;
  auto* left = new QValueAxis;
  left->setRange(0, axisTop);
  left->setTickCount(int(axisTop / step) + 1);
  left->setLabelFormat(QStringLiteral("%d"));
  left->setTitleText(barsName);
  chart->addAxis(left, Qt::AlignLeft);
  barSeries->attachAxis(left);
  auto* right = new QValueAxis;
  right->setRange(0, lineMax);
  right->setTitleText(lineName);
  chart->addAxis(right, Qt::AlignRight);

  // NaN is a category without a value: the line breaks there rather than drop to zero.
  QLineSeries* first = nullptr;
  QLineSeries* run = nullptr;
  // Category i is centred at x = i, so the index places each point over its bar. Values 3, NaN, 5,
  // 6 make two series: a dot at 0 and a line from 2 to 3.
  for (int i = 0; i < line.size(); ++i) {
    if (std::isnan(line[i])) {
      run = nullptr;
      continue;
    }
    if (!run) {
      run = new QLineSeries;
      run->setName(lineName);
      run->setPointsVisible(true);  // a lone value is a dot
      chart->addSeries(run);
      run->attachAxis(x);
      run->attachAxis(right);
      if (!first) {
        first = run;
      } else {
        // The chart theme gives every added series a colour of its own, so later runs copy the
        // first one's pen. Their legend markers are hidden to show the name once.
        run->setPen(first->pen());
        for (QLegendMarker* m : chart->legend()->markers(run)) m->setVisible(false);
      }
    }
    run->append(i, line[i]);
  }
}

void ShowTimeLine(QChart* chart, const QString& title, const QString& name, const QVector<QPointF>& points,
                  const QString& yTitle, const QString& timeFormat) {
  Clear(chart);
  chart->setTitle(title);
  if (points.isEmpty()) {
    chart->legend()->hide();
    return;
  }
  chart->legend()->show();
  auto* series = new QLineSeries;
  series->setName(name);
  for (const QPointF& p : points) series->append(p);
  chart->addSeries(series);
  auto* x = new QDateTimeAxis;
  x->setFormat(timeFormat);
  // The range runs from the first point to the last, so points must be in ascending time order.
  x->setRange(QDateTime::fromMSecsSinceEpoch(qint64(points.front().x()), Qt::UTC),
              QDateTime::fromMSecsSinceEpoch(qint64(points.back().x()), Qt::UTC));
  chart->addAxis(x, Qt::AlignBottom);
  series->attachAxis(x);
  auto* y = new QValueAxis;
  y->setTitleText(yTitle);
  chart->addAxis(y, Qt::AlignLeft);
  series->attachAxis(y);
  // Comes last because it rounds the range the axis took from the attached series.
  y->applyNiceNumbers();
}

QString SavePng(QChartView* view, const QString& path) {
  const QPixmap picture = view->grab();
  if (picture.isNull()) return QStringLiteral("The chart could not be drawn.");
  if (!picture.save(path, "PNG")) return QStringLiteral("The picture could not be written to ") + path + '.';
  return {};
}

QString SaveSvg(QChartView* view, const QString& path) {
  QSvgGenerator svg;
  svg.setFileName(path);
  svg.setSize(view->size());
  svg.setViewBox(QRect(QPoint(0, 0), view->size()));
  svg.setTitle(view->chart()->title());
  QPainter painter;
  if (!painter.begin(&svg)) return QStringLiteral("The drawing could not be written to ") + path + '.';
  view->render(&painter);
  // The generator completes the file at end(), so the size check below has to come after it.
  painter.end();
  // The generator does not say when writing failed; an empty file tells.
  if (QFile(path).size() <= 0) return QStringLiteral("The drawing could not be written to ") + path + '.';
  return {};
}

}  // namespace charts
