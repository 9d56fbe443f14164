#pragma once
// A film held in a video file rather than in numbered BMP files.
//
// The film path decides which: when it names a file (anything there but a
// folder) whose name does not end in ".bmp", that file is the film, read
// through video/VideoInput.h; otherwise it is the start of the frame file
// names, as it always was. (A ".bmp" file is one frame: given as the film
// path, it is the mistake of naming a frame file instead of the film's
// prefix, which the window and the batch converter point out.) Film frame n of
// a video is the video frame shown at the instant n / film rate, and the
// frame range fields count those frames (docs/video.md).
//
// The video is opened once and kept for the frames, the previews and the
// sound while the film path, the frame rate and the file itself (its size
// and time) stay the same; a change of the fit refits the frame held without
// decoding it again.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/FrameSource.h"
#include "video/VideoInput.h"

namespace zxreel {

// Whether the film path names a video file: something that exists, is not a
// folder and is not named like a frame file (".bmp", in any case).
bool namesVideoFile(const std::string& filmPath);

// Why `path` cannot be a video film ("video file X not found", "video file
// X cannot be read (it is a folder)"), or "" when it names a file to try.
std::string videoFileProblem(const std::string& path);

// Whether a path ends like a video file's name (.mp4, .mkv, .avi, ...): a
// film path so named that names no file is a video that is not there rather
// than the start of frame file names.
bool namedLikeVideo(const std::string& path);

// Whether a film takes its sound from the video's own track: the film path
// names a video file and `soundFile` names no other file that is there
// (empty, missing, a folder, or the video itself).
bool soundFromVideoTrack(const std::string& filmPath, const std::string& soundFile);

// The film's frame rate as the fraction the video is read at: a whole
// number as it is; a rate within 2 parts in 100000 of k * 1000 / 1001 (23.976,
// 29.97, 59.94) as that fraction; any other rate to a millionth of a frame a
// second.
FilmRate filmRateFraction(double perSecond);

class VideoFilm {
public:
    VideoFilm();
    ~VideoFilm();
    VideoFilm(const VideoFilm&) = delete;
    VideoFilm& operator=(const VideoFilm&) = delete;

    // The video the settings' film path names, read at their frame rate
    // with their fit: the one open when nothing has changed, else opened
    // anew. nullptr when it cannot be opened, with `error` naming the file
    // and the reason (a failure is remembered until something changes).
    VideoInput* open(const CodingSettings& settings, std::string& error);
    // Lets go of the video.
    void close();

    // The sound track of the video open now, as the sound resampler reads
    // it (VideoInput::openSound). The first seconds of the track are kept
    // from one opening to the next, so that a preview does not decode them
    // again. nullptr for silence; `notice` as VideoInput::openSound says.
    std::unique_ptr<SampleSource> openSound(std::string& notice);

private:
    struct Key {
        std::string path;
        double rate = 0;
        uintmax_t size = 0;
        std::filesystem::file_time_type time;
        bool operator==(const Key&) const = default;
    };
    struct SoundStart;
    Key key_;
    bool opened_ = false;  // key_ tells what was opened (or failed to open)
    std::shared_ptr<VideoInput> video_;
    std::string error_;
    std::shared_ptr<SoundStart> soundStart_;  // the first samples of video_'s sound, once read
};

// The frames of the film as the film path names them: a video file's, or
// numbered BMP files (FrameFiles). The converter's frame source unless it is
// given another.
class FilmFrames : public FrameSource {
public:
    explicit FilmFrames(VideoFilm& video) : video_(video) {}
    FrameLookup find(int32_t n, const CodingSettings& settings, const FrameSettings& frame) override;
    bool load(int32_t n, const FrameLookup& found, Picture& out, std::string& why) override;
    // Whether frame files may be read ahead on a thread of their own.
    void setReadAhead(bool on) { files_.setReadAhead(on); }
    // The frame the last find found is a numbered picture file (which any
    // thread may read), not a frame of a video file.
    bool foundFile() const { return found_ == nullptr; }

private:
    VideoFilm& video_;
    FrameFiles files_;
    VideoInput* found_ = nullptr;  // the video the last find found a frame in; nullptr for files
};

}  // namespace zxreel
