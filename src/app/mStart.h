#pragma once
// The start of the program: the store, the main window and the splash.
#include <cstdint>
#include <functional>

class fNembo;

// Opens the store, shows the main window and the splash over it for 2 seconds.
// False when the store could not be opened (already reported): no window is shown.
bool Main();

// The single main window, or nullptr before Main or after a failed start.
fNembo* MainWindow();
// Closes and deletes the main window (the end of a test).
void DestroyMainWindow();

// How Main opens the store; tests replace it to see a failed opening. Empty restores gSQL.Init.
void SetStoreOpener(std::function<int32_t()> opener);
