#pragma once
// Window layouts are drawn in twips; 15 twips make a pixel on the screens we draw for.
#include <QRect>

inline int Tw(int twips) { return twips / 15; }
inline QRect Tw(int left, int top, int width, int height) {
  return QRect(left / 15, top / 15, width / 15, height / 15);
}
