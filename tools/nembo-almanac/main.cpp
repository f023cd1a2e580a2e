/*
 * Passes the command line to RunAlmanac by way of RunToolMain.
 */
#include "Almanac.h"
#include "common/ToolMain.h"

int main(int argc, char** argv) { return RunToolMain(argc, argv, RunAlmanac); }
