#pragma once
// Writing a previewed report to a file the user names.
namespace ar {
class Report;
}

// Ask for a file name and write the report's pages as RTF or PDF; a file that cannot be
// written gives the "Export Error" message and the preview stays open.
void RTFExport(ar::Report& report);
void PDFExport(ar::Report& report);
