// Output streams and sound: empty steps until they land.
#include "app/MainForm.h"

namespace zxreel {
SoundResampler::SoundResampler() = default;
SoundResampler::~SoundResampler() { close(); }
bool SoundResampler::open(const std::string&) { return false; }
void SoundResampler::close() {}
int16_t SoundResampler::readSample() { return 0; }
uint8_t SoundResampler::nextSoundByte() { return 128; }

void MainForm::openfiles() { streamBytes = 0; }
void MainForm::closefiles() { frameBufferLen = 0; }
void MainForm::putAttrByte(uint8_t) { ++streamBytes; }
void MainForm::putStandByte(uint8_t) { ++streamBytes; }
void MainForm::flushFrameBuffer() {}
void MainForm::putSoundBlock() {}
void MainForm::soundBlockRule() {}
void MainForm::fillerRule() {}
}  // namespace zxreel
