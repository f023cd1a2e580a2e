/*
 * Defines the one global report table object for the program.
 */
#include "ReportDataTable.h"

cReportDataTable ReportDataTable;
