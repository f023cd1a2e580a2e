#include "ChartHelper.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFile>
#include <QLineSeries>
#include <QPainter>
#include <QSvgGenerator>
#include <QValueAxis>
#include <algorithm>

namespace charts {

namespace {
void Clear(QChart* chart) {
  chart->removeAllSeries();
  for (QAbstractAxis* a : chart->axes()) {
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
  auto* set = new QBarSet(barsName);
  for (double b : bars) *set << b;
  auto* barSeries = new QBarSeries;
  barSeries->append(set);
  chart->addSeries(barSeries);
  auto* lineSeries = new QLineSeries;
  lineSeries->setName(lineName);
  for (int i = 0; i < line.size(); ++i) lineSeries->append(i, line[i]);
  chart->addSeries(lineSeries);

  auto* x = new QBarCategoryAxis;
  x->append(categories);
  if (categories.size() > 6) x->setLabelsAngle(-35);  // long names stay readable
  chart->addAxis(x, Qt::AlignBottom);
  barSeries->attachAxis(x);
  lineSeries->attachAxis(x);
  auto* left = new QValueAxis;
  const double top = bars.isEmpty() ? 1.0 : *std::max_element(bars.begin(), bars.end());
  left->setRange(0, std::max(1.0, top));
  left->setLabelFormat(QStringLiteral("%d"));
  left->applyNiceNumbers();
  left->setTitleText(barsName);
  chart->addAxis(left, Qt::AlignLeft);
  barSeries->attachAxis(left);
  auto* right = new QValueAxis;
  right->setRange(0, lineMax);
  right->setTitleText(lineName);
  chart->addAxis(right, Qt::AlignRight);
  lineSeries->attachAxis(right);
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
  x->setRange(QDateTime::fromMSecsSinceEpoch(qint64(points.front().x()), Qt::UTC),
              QDateTime::fromMSecsSinceEpoch(qint64(points.back().x()), Qt::UTC));
  chart->addAxis(x, Qt::AlignBottom);
  series->attachAxis(x);
  auto* y = new QValueAxis;
  y->setTitleText(yTitle);
  chart->addAxis(y, Qt::AlignLeft);
  series->attachAxis(y);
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
  painter.end();
  // The generator does not say when writing failed; an empty file tells.
  if (QFile(path).size() <= 0) return QStringLiteral("The drawing could not be written to ") + path + '.';
  return {};
}

}  // namespace charts
