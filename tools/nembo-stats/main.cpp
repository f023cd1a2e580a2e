/*
 * Passes the command line to RunToolMain, with RunStatsTool as the tool.
 */
#include "StatsTool.h"
#include "common/ToolMain.h"

int main(int argc, char** argv) { return RunToolMain(argc, argv, RunStatsTool); }
