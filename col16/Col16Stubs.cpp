// 16-colour coder: empty steps until the coder lands.
#include "app/MainForm.h"

namespace zxreel {
void MainForm::quantiseCell(int, int) {}
void MainForm::findFlatColour(int, int) {}
void MainForm::appendChange(int, int) {}
void MainForm::adaptLevels() {}
void MainForm::writeChanges() {}
void MainForm::putRecordHalf(int, int) {}
void MainForm::swapScreens() { ++idealFrames; }
}  // namespace zxreel
