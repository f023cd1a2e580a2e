#pragma once
// Window layouts are drawn in twips; 15 twips make a pixel on the screens we draw for.
// Every window turns twips into pixels here, to the nearest pixel.
#include <QRect>
#include <cmath>

inline constexpr double kTwipsPerPixel = 15.0;

inline int Px(double twips) { return static_cast<int>(std::lround(twips / kTwipsPerPixel)); }
inline int Tw(int twips) { return Px(twips); }
inline QRect Tw(int left, int top, int width, int height) { return QRect(Px(left), Px(top), Px(width), Px(height)); }
