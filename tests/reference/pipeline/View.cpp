// The frame conversion driver: one call converts frame `currentFrame`.
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "app/MainForm.h"

namespace zxreel {

namespace {
// Takes a frame from its file to the output buffer: settings, file name and picture are read, the
// window's cells are adjusted, then each cell is rendered, compared and either sent, listed or
// skipped. Attribute mode sends cells as it meets them; 16-colour mode collects changes and writes
// them after the last cell. A missing file only clears frameFound, while an unreadable one also
// calls fail and returns early. Clock marks split the elapsed time among the report's totals.
int64_t clockMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The error_code overload makes a file system error count as "no such file" instead of throwing
// out of the conversion.
bool fileExists(const std::string& name) {
    if (name.empty()) return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(name, ec);
}

// Something that is there under the frame's name but is no file (a folder,
// say) ends the run like a missing frame; the user is told why.
bool somethingElseExists(const std::string& name) {
    if (name.empty()) return false;
    std::error_code ec;
    return std::filesystem::exists(name, ec);
}

// General number format: at most 15 significant digits, no trailing zeros.
std::string generalFormat(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}
}  // namespace

void MainForm::view() {
    busy = true;
    const int64_t start = clockMs();
    frameBufferLen = 0;
    changeCount = 0;
    recordFill = 0;
    writtenCount = 0;
    int64_t markA = clockMs();
    readFrameSettings();
    visualTime += clockMs() - markA;
    markA = clockMs();
    const std::string name = frameFileName(currentFrame);
    visualTime += clockMs() - markA;

    if (!fileExists(name)) {
        frameFound = false;
        if (somethingElseExists(name)) warn(name + " is not a file: treated as a missing frame");
    } else {
        markA = clockMs();
        std::string why;
        if (!loadFrame(name, why)) {
            // The frame cannot be converted: stop cleanly with the reason.
            fail("frame file " + name + ": " + why);
            frameFound = false;
            frameBufferLen = 0;
            flushFrameBuffer();
            busy = false;
            return;
        }
        if (cbVIsual.checked) {
            image2Picture = sourceImage;
            ++image2Version;
        }
        visualTime += clockMs() - markA;

        computeColourFactors();

        markA = clockMs();
        // Pixel rows are addressed directly in the fixed pictures.
        componentsTime += clockMs() - markA;

        int64_t markB = clockMs();
        // All cells are adjusted before any is quantised. Quantising spreads error into the target
        // planes of neighbouring cells, and adjustCell assigns those planes, so merging the two
        // loops would wipe out error already carried over a cell border.
        for (int cx = windowLeft; cx <= windowRight; ++cx)
            for (int cy = windowTop; cy <= windowBottom; ++cy) {
                adjustCell(cx, cy);
                if (!mode16) chooseAttribute(cx, cy);
            }
        briTime += clockMs() - markB;
        markB = clockMs();

        skipRun = 0;
        for (int cx = windowLeft; cx <= windowRight; ++cx)
            for (int cy = windowTop; cy <= windowBottom; ++cy) {
                if (!mode16) {
                    decidePixels(cx, cy);
                    matchStandard(cx, cy);
                } else {
                    quantiseCell(cx, cy);
                    findFlatColour(cx, cy);
                }
                // The mark moves on with each cell, so the time spent deciding and sending one
                // cell is counted in pixTime with the next cell. Only the last cell's share falls
                // into fileTime below.
                const int64_t now = clockMs();
                pixTime += now - markB;
                markB = now;
                if (decideRefresh(cx, cy)) {
                    if (!mode16) sendAttrCell(cx, cy);
                    else appendChange(cx, cy);
                } else {
                    ++skipRun;
                }
            }

        if (!mode16) {
            closeFrameRun();
        } else {
            adaptLevels();
            writeChanges();
        }
        fileTime += clockMs() - markB;

        if (!mode16) {
            if (cbVIsual.checked) {
                image4Picture = *screenImage;
                image4HasPicture = true;
                ++image4Version;
            }
            ++idealFrames;
            ++outputFrames;
        } else {
            // This must follow writeChanges: swapScreens looks at writtenCount and keeps the same
            // screen when it is 0, counting an ideal frame but no output frame.
            swapScreens();
        }

        // In 16-colour mode outputFrames can still be 0 after a frame without changes. The
        // division below is by idealFrames, which both modes have raised by now.
        if (outputFrames > 0) {
            markA = clockMs();
            if (cbVIsual.checked) {
                Label1.caption = "bytes total=" + std::to_string(streamBytes);
                Label17.caption = "chrs/idealframe=" +
                                  generalFormat(static_cast<double>(charsSent) / static_cast<double>(idealFrames));
            }
            lbFrame.caption = "frames=" + std::to_string(outputFrames) + "(frame #" + std::to_string(currentFrame) + ")";
            visualTime += clockMs() - markA;
        }
        frameFound = true;
    }

    markA = clockMs();
    flushFrameBuffer();
    fileTime += clockMs() - markA;
    conversionTime += clockMs() - start;
    busy = false;
}

}  // namespace zxreel
