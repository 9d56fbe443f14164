// The pattern-code table, and what attribute mode writes for a sent cell and
// for the skip run that ends a frame.
#include "attrmode/AttrStreams.h"

#include <filesystem>
#include <fstream>
#include <string>

#include "app/MainForm.h"
#include "attrmode/DefaultTables.h"

namespace zxreel {

namespace {
// A path as the user should see it in a message: absolute, tidied.
std::string shownPath(const std::filesystem::path& p) {
    std::error_code ec;
    const std::filesystem::path a = std::filesystem::absolute(p, ec);
    return (ec ? p : a).lexically_normal().string();
}
}  // namespace

void MainForm::loadCodeTable() {
    const std::filesystem::path file = workDir / kCodeTableFileName;
    const std::string fallback = ": using the bundled pattern codes";
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        warn(std::string(kCodeTableFileName) + " not found in " + shownPath(workDir) + fallback);
        codeTable = makeDefaultCodeTable();
        return;
    }
    std::ifstream in;
    if (std::filesystem::is_regular_file(file, ec)) in.open(file, std::ios::binary);
    if (!in.is_open()) {
        warn(shownPath(file) + " cannot be opened" + fallback);
        codeTable = makeDefaultCodeTable();
        return;
    }
    codeTable.fill(0);
    in.read(reinterpret_cast<char*>(codeTable.data()), kCodeTableSize);
    const std::streamsize got = in.gcount();
    if (got < kCodeTableSize)
        warn(shownPath(file) + " holds only " + std::to_string(got) + " of " + std::to_string(kCodeTableSize) +
             " bytes: the missing pattern codes are 0");
}

void MainForm::emitCell(int row, int column) {
    const bool bw = blackAndWhite();
    if (matchFlag) {
        ++standardUse[matchIndex];
        // Standard character 0 is always shown in plain black and white.
        if (matchIndex == 0) attrMap[row][column] = 7;
        if (!(bw && matchIndex == 0)) {
            putStandByte(static_cast<uint8_t>(matchIndex));
            ++standardsSent;
        }
    } else {
        for (int p = 0; p < 4; ++p) putStreamByte(patternCode(cellPattern[2 * p], cellPattern[2 * p + 1], codeTable));
        ++charsSent;
    }

    if (bw) {
        // One code tells both the run before the cell and the kind of cell.
        ++holesStat[skipRun];
        int code = skipRun;
        if (matchFlag) code += matchIndex == 0 ? kBlackWhiteBlankBase : kBlackWhiteStandardBase;
        putAttrByte(static_cast<uint8_t>(code));
    } else {
        if (skipRun > 0) {
            ++holesStat[skipRun];
            putAttrByte(static_cast<uint8_t>(kSkipCodeBase + skipRun));
        }
        putAttrByte(attributeCode(attrMap[row][column], matchFlag));
    }
    skipRun = 0;
}

void MainForm::closeFrameRun() {
    if (skipRun <= 0) return;
    ++holesStat[skipRun];
    putAttrByte(blackAndWhite() ? kBlackWhiteFrameEnd : static_cast<uint8_t>(kSkipCodeBase + skipRun));
    skipRun = 0;
}

}  // namespace zxreel
