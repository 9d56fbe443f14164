#include "report/ReportFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/MainForm.h"

namespace zxreel {

bool writeReportFiles(const MainForm& form, const std::filesystem::path& dir, std::string& err) {
    const std::filesystem::path textPath = dir / "report.txt";
    std::FILE* f = std::fopen(textPath.c_str(), "wb");
    if (!f) {
        err = "cannot create " + textPath.string() + ": " + std::strerror(errno);
        return false;
    }
    for (const std::string& line : form.Memo1.lines) {
        std::fwrite(line.data(), 1, line.size(), f);
        std::fputc('\n', f);
    }
    errno = 0;
    const bool ok = std::ferror(f) == 0 && std::fflush(f) == 0;
    const int e = errno ? errno : EIO;
    if (std::fclose(f) != 0 || !ok) {
        err = "cannot write " + textPath.string() + ": " + std::strerror(ok ? (errno ? errno : EIO) : e);
        return false;
    }

    if (!form.cb16.checked && !form.image1Picture.isNull()) {
        const std::filesystem::path picturePath = dir / "standards.png";
        if (!form.image1Picture.save(QString::fromStdString(picturePath.string()), "PNG")) {
            err = "cannot write " + picturePath.string();
            return false;
        }
    }
    return true;
}

}  // namespace zxreel
