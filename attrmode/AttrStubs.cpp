// Attribute-mode coder: empty steps until the coder lands.
#include "app/MainForm.h"

namespace zxreel {
void MainForm::loadCodeTable() {}
void MainForm::buildPopCount() {}
void MainForm::loadStandards() {}
void MainForm::chooseAttribute(int, int) {}
void MainForm::decidePixels(int, int) {}
void MainForm::matchStandard(int, int) {}
bool MainForm::decideRefresh(int, int) { return false; }
void MainForm::sendAttrCell(int, int) {}
void MainForm::emitCell(int, int) {}
void MainForm::closeFrameRun() {}
}  // namespace zxreel
