#pragma once
// Shared by the report windows, whose layouts are drawn in twips for a narrow sans face.
#include <QFont>
#include <QLabel>
#include <QRect>
#include <QWidget>

namespace design {

// The desktop's default face is wider than the one the layouts were drawn for.
inline QFont WindowFont() {
  QFont f;
  f.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
  f.setPointSize(8);
  f.setStretch(95);  // the widest captions just fit their labels
  return f;
}

template <class W>
W* Make(QWidget* parent, const char* name, QRect where) {
  auto* w = new W(parent);
  w->setObjectName(QString::fromLatin1(name));
  w->setGeometry(where);
  return w;
}

inline QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption, QRect where) {
  auto* l = Make<QLabel>(parent, name, where);
  l->setText(caption);
  l->setFocusPolicy(Qt::NoFocus);
  return l;
}

}  // namespace design
