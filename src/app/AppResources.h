#pragma once
// The pictures built into the program.
#include <QIcon>

// Registers the built-in pictures; the windows live in a static library, so this is explicit.
void InitAppResources();
QIcon AppIcon();
