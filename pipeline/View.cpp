// The frame conversion driver: one call converts frame `currentFrame`.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <filesystem>

#include "app/MainForm.h"
#include "attrmode/AttributeSearch.h"
#include "attrmode/CellKernels.h"
#include "attrmode/Refresh.h"
#include "col16/CellKernels16.h"
#include "col16/FlatColour.h"
#include "col16/Quantiser.h"
#include "col16/Records.h"
#include "pipeline/ColourAdjust.h"
#include "pipeline/FrameEngine.h"

namespace zxreel {

namespace {
int64_t clockMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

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

// First pass: every window cell's colours adjusted and, in attribute mode,
// its attribute chosen. The cells are independent, so the columns are shared
// between the threads.
void firstPass(MainForm& f, FrameEngine& engine) {
    const AdjustParams adjust =
        makeAdjustParams(f.contrastFactor, f.brightnessTerm, f.saturationFactor, f.offsetB, f.offsetG, f.offsetR);
    auto column = [&](int chunk, int worker) {
        const int cx = f.windowLeft + chunk;
        FrameEngine::CellArrays& a = engine.arrays[worker];
        for (int cy = f.windowTop; cy <= f.windowBottom; ++cy) {
            adjustCellTo(adjust, f.sourceImage, f.resultImage, f.targetB, f.targetG, f.targetR, cx, cy, a.B, a.G, a.R);
            if (!f.mode16) {
                int8_t& start = engine.startPair[cy][cx];
                const int pair = bestAttributePair(a.B, a.G, a.R, f.brightFrom, f.brightTo, start);
                if (pair >= 0) start = static_cast<int8_t>(pair);
                f.attrMap[cy][cx] = attributeOfPair(pair);
            }
        }
    };
    engine.pool.run(f.windowRight - f.windowLeft + 1, column, WorkerPool::Order::FromBothEnds,
                    !engine.helperChoice.useHelper());
    // The cell arrays hold the last cell's colours, as after a pass cell by cell.
    const uint8_t* last = f.resultImage.pixel(f.windowRight * 8, f.windowBottom * 8);
    for (int i = 0; i < 64; ++i) {
        const uint8_t* px = last + (i >> 3) * kRowBytes + 3 * (i & 7);
        f.cellB[i] = px[0];
        f.cellG[i] = px[1];
        f.cellR[i] = px[2];
    }
}

// Attribute mode: the pixel decision and the standards match of every window
// cell, into the engine's results.
void renderAttrCells(MainForm& f, FrameEngine& engine) {
    engine.updateStandards(f.standards);
    auto column = [&](int chunk, int worker) {
        FrameEngine::MatchCache& cache = engine.matchCaches[worker];
        const int cx = f.windowLeft + chunk;
        for (int cy = f.windowTop; cy <= f.windowBottom; ++cy) {
            FrameEngine::CellResult& r = engine.results[cy][cx];
            const uint8_t attr = f.attrMap[cy][cx];
            uint8_t* result = f.resultImage.pixel(cx * 8, cy * 8);
            const uint8_t* screen = f.screenImage->pixel(cx * 8, cy * 8);
            r.changeError = ditherCell(attr, result, screen, f.ditherLow, f.ditherHigh, r.dithered);
            std::memcpy(r.pattern, r.dithered, 8);
            const StandardMatch m = cache.find(packPattern(r.dithered), engine.standardsGeneration, engine.packed);
            r.matchDistance = m.distance;
            r.matchIndex = m.index;
            r.matchFlag = false;
            if (m.distance < f.standardizeLevel) {
                std::memcpy(r.pattern, f.standards[m.index].data(), 8);
                // At distance 0 the character is the dithered pattern, already
                // drawn, and it differs from the screen exactly where the
                // change error counted something.
                r.matchFlag = m.distance == 0 ? r.changeError > 0 : drawPattern(attr, r.pattern, result, screen);
            }
        }
    };
    engine.pool.run(f.windowRight - f.windowLeft + 1, column, WorkerPool::Order::FromBothEnds,
                    !engine.helperChoice.useHelper());
}

// 16-colour mode: every window cell quantised, its flat colour tried, its
// refresh decided and, when it is sent, its targets reset and its record
// made, column by column on both threads (see FrameEngine::columnDone). A
// cell waits until the column on its left has finished the cell beside it
// and the one below that: then every share it receives has arrived, and the
// shares it passes back into that column land after the cells there are
// done, as in a pass cell by cell. The levels, stamps, screen and shown
// planes that the cells read do not change during the pass.
void secondPass16(MainForm& f, FrameEngine& engine) {
    const int rows = f.windowBottom - f.windowTop + 1, columns = f.windowRight - f.windowLeft + 1;
    for (int c = 0; c < columns; ++c) {
        engine.columnDone[c].store(0, std::memory_order_relaxed);
        engine.columnWaited[c].store(false, std::memory_order_relaxed);
    }
    auto column = [&](int chunk, int worker) {
        const int cx = f.windowLeft + chunk;
        FrameEngine::CellArrays& a = engine.arrays[worker];
        for (int j = 0; j < rows; ++j) {
            const int cy = f.windowTop + j;
            if (chunk > 0) engine.waitForColumn(chunk - 1, std::min(j + 2, rows));
            FrameEngine::Cell16& r = engine.results16[cy][cx];
            r.cellError = scaleCellError(quantiseCellTo(cx, cy, f.resultImage, f.targetB, f.targetG, f.targetR,
                                                        *f.shownB, *f.shownG, *f.shownR, a.B, a.G, a.R, a.colours));
            const FlatChoice flat = chooseFlatColour(a.B, a.G, a.R, f.standardizeLevel);
            r.flatError = flat.error;
            r.flatChosen = flat.colour >= 0;
            r.flatDiffers = false;
            if (r.flatChosen) {
                r.flatColour = flat.colour;
                r.flatDiffers = paintFlatColour(cx, cy, flat.colour, f.resultImage, *f.screenImage, a.colours);
            }
            RefreshInput in;
            in.lastRefresh = (*f.lastRefresh)[cy][cx];
            in.age = r.age = f.idealFrames - in.lastRefresh;
            in.error = r.cellError;
            in.replaced = r.flatDiffers;
            in.replacementDistance = r.flatError;
            in.stdErrorLevel = f.stdErrorLevel;
            in.badErrorLevel = f.badErrorLevel;
            in.goodErrorLevel = f.goodErrorLevel;
            in.badDelay = f.badDelay;
            in.goodDelay = f.goodDelay;
            in.pixelsDelay = f.pixelsDelay;
            r.sent = refreshNeeded(in);
            if (r.sent) {
                packCellRecord(cx, cy, a.colours, r.record);
                setCellTargets(cx, cy, a.B, a.G, a.R, f.targetB, f.targetG, f.targetR);
                r.lastValue = a.colours[62];
            }
            if (cx == f.windowRight && cy == f.windowBottom) engine.lastCell = a;
            engine.finishCell(chunk, j + 1);
        }
    };
    engine.pool.run(columns, column, WorkerPool::Order::Ascending, !engine.helperChoice.useHelper());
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

        FrameEngine& engine = frameEngineOf(*this);
        const auto parallelStart = std::chrono::steady_clock::now();
        int64_t markB = clockMs();
        firstPass(*this, engine);
        briTime += clockMs() - markB;
        markB = clockMs();

        // Second pass. What is sent goes out cell by cell in the window's
        // order. pixTime takes the cells' rendering and replacement (worked
        // out for all cells first) and, in attribute mode, the decisions up
        // to the last cell's; fileTime the rest, as when each cell's decision
        // falls into the next cell's share.
        skipRun = 0;
        const int lastColumn = windowRight, lastRow = windowBottom;
        if (!mode16) {
            // Every cell's pixel decision and standards match depend on the
            // cell alone (its attribute and its own pixels of resultImage
            // and screenImage, which only its own sending changes), so they
            // are worked out for all cells first.
            renderAttrCells(*this, engine);
            engine.helperChoice.frameTimed(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - parallelStart).count());
            for (int cx = windowLeft; cx <= windowRight; ++cx)
                for (int cy = windowTop; cy <= windowBottom; ++cy) {
                    const FrameEngine::CellResult& r = engine.results[cy][cx];
                    changeError = r.changeError;
                    matchDistance = r.matchDistance;
                    matchIndex = r.matchIndex;
                    matchFlag = r.matchFlag;
                    std::memcpy(cellPattern, r.pattern, 8);
                    if (cx == lastColumn && cy == lastRow) {
                        const int64_t now = clockMs();
                        pixTime += now - markB;
                        markB = now;
                    }
                    if (decideRefresh(cx, cy)) sendAttrCell(cx, cy);
                    else ++skipRun;
                }
            // The standards keep the distances of the last cell matched.
            nearestStandard(engine.results[lastRow][lastColumn].dithered, standards, popCount);
        } else {
            // The cells are worked on in parallel (including their refresh
            // decisions, which here depend on the cell alone); the change
            // list is then made in the window's order.
            secondPass16(*this, engine);
            engine.helperChoice.frameTimed(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - parallelStart).count());
            const int64_t now = clockMs();
            pixTime += now - markB;
            markB = now;
            for (int cx = windowLeft; cx <= windowRight; ++cx)
                for (int cy = windowTop; cy <= windowBottom; ++cy) {
                    const FrameEngine::Cell16& r = engine.results16[cy][cx];
                    if (r.flatChosen) flatColour = r.flatColour;
                    if (!r.sent) {
                        ++skipRun;
                        continue;
                    }
                    recordOffset[changeCount] = recordFill;
                    recordError[changeCount] = r.cellError;
                    ++changeCount;
                    std::memcpy(recordBuffer.data() + recordFill, r.record, kRecordBytes);
                    recordFill += kRecordBytes;
                }
            // The per-cell state as the last cell left it.
            const FrameEngine::Cell16& last = engine.results16[lastRow][lastColumn];
            cellError = last.cellError;
            flatError = last.flatError;
            flatDiffers = last.flatDiffers;
            cellAge = last.age;
            lastCellValue = last.sent ? last.lastValue : static_cast<uint8_t>(last.cellError & 0xFF);
            std::memcpy(cellB, engine.lastCell.B, 64);
            std::memcpy(cellG, engine.lastCell.G, 64);
            std::memcpy(cellR, engine.lastCell.R, 64);
            std::memcpy(cellColour, engine.lastCell.colours, 64);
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
            swapScreens();
        }

        if (outputFrames > 0) {
            markA = clockMs();
            if (cbVIsual.checked) {
                Label1.caption = "bytes total=" + std::to_string(streamBytes);
                Label17.caption = "chrs/idealframe=" +
                                  generalFormat(static_cast<double>(charsSent) / static_cast<double>(idealFrames));
            }
            lbFrame.caption =
                "frames=" + std::to_string(outputFrames) + "(frame #" + std::to_string(currentFrame) + ")";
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
