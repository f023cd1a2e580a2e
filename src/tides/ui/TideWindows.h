#pragma once
// What the windows share about tides: the catalogue, with a damaged file told once.
#include "tides/TideCatalogue.h"

namespace tides {
// The shared catalogue; the first call tells the user, in one message, about files it skipped.
const TideCatalogue& CatalogueForWindows();
}  // namespace tides
