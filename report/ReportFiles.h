#pragma once
// The run report as files, for the batch converter: the report pane's lines
// and the standards picture with its use marks.
#include <filesystem>
#include <string>

namespace zxreel {

class MainForm;

// Writes the report pane's lines, one per line, to DIR/report.txt and, when
// the report was made in attribute mode, the marked standards picture to
// DIR/standards.png. On failure returns false with `err` naming the file.
bool writeReportFiles(const MainForm& form, const std::filesystem::path& dir, std::string& err);

}  // namespace zxreel
