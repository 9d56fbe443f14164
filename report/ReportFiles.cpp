#include "report/ReportFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "image/Paths.h"

namespace zxreel {

bool writeTextLines(const std::filesystem::path& file, const std::vector<std::string>& lines, std::string& err) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) {
        err = "cannot create " + shownPath(file) + ": " + std::strerror(errno);
        return false;
    }
    for (const std::string& line : lines) {
        std::fwrite(line.data(), 1, line.size(), f);
        std::fputc('\n', f);
    }
    errno = 0;
    const bool ok = std::ferror(f) == 0 && std::fflush(f) == 0;
    const int e = errno ? errno : EIO;
    if (std::fclose(f) != 0 || !ok) {
        err = "cannot write " + shownPath(file) + ": " + std::strerror(ok ? (errno ? errno : EIO) : e);
        return false;
    }
    return true;
}

bool writeReportFiles(const std::filesystem::path& dir, const std::vector<std::string>& lines,
                      const QImage* standardsView, std::string& err) {
    if (!writeTextLines(dir / "report.txt", lines, err)) return false;

    if (standardsView && !standardsView->isNull()) {
        const std::filesystem::path picturePath = dir / "standards.png";
        if (!standardsView->save(QString::fromStdString(picturePath.string()), "PNG")) {
            err = "cannot write " + shownPath(picturePath);
            return false;
        }
    }
    return true;
}

}  // namespace zxreel
