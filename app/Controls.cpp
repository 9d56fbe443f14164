#include "app/Controls.h"

#include <array>

namespace zxreel {

namespace {
constexpr std::array<EditInfo, kEditCount> kEdits = {{
    {"edSat1", "satu", "1.5", EditEvent::Settings},
    {"edBri1", "brig", "0.0", EditEvent::Settings},
    {"edCon1", "cont", "1.5", EditEvent::Settings},
    {"edStandartize", "standard chr.er.dots<", "500", EditEvent::Settings},
    {"edStErrorLevel", "stand.er.>", "1000", EditEvent::Settings},
    {"edBadErrorLevel", "bad er.>", "5000", EditEvent::Settings},
    {"edGoodErrorLevel", "good er.>", "2000", EditEvent::Settings},
    {"edBadDelay", "delay>", "1", EditEvent::Settings},
    {"edGoodDelay", "delay>", "3", EditEvent::Settings},
    {"edPixelsDelay", "delay>", "5", EditEvent::Settings},
    {"edDith", "dith", "0.7", EditEvent::Settings},
    {"edXmin", "xmin", "2", EditEvent::Settings},
    {"edXmax", "xmax", "29", EditEvent::Settings},
    {"edYmin", "ymin", "2", EditEvent::Settings},
    {"edYmax", "ymax", "21", EditEvent::Settings},
    {"edFrmb", "1st frame", "0", EditEvent::FrameRange},
    {"edFrme", "last frame", "99999", EditEvent::FrameRange},
    {"edFrmStep", "frame step", "1", EditEvent::FrameRange},
    {"edPath", "film path (path#####.bmp)", "i:\\quintor\\intr", EditEvent::Path},
    {"edWAV", "wav 44kHz Stereo 16bit", "", EditEvent::Path},
    {"EditR", "R", "0", EditEvent::Settings},
    {"EditG", "G", "0", EditEvent::Settings},
    {"EditB", "B", "0", EditEvent::Settings},
    {"edMaxChrs", "", "225", EditEvent::None},
    {"edCifr", "", "4", EditEvent::None},
}};
}  // namespace

const EditInfo& editInfo(Edit e) { return kEdits[static_cast<int>(e)]; }

std::optional<Edit> editByName(std::string_view name) {
    for (int i = 0; i < kEditCount; ++i)
        if (name == kEdits[i].name) return static_cast<Edit>(i);
    return std::nullopt;
}

}  // namespace zxreel
