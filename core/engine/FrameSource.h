#pragma once
// Where the frames of a film come from. A run converts frame after frame
// until a frame is missing; a frame that is there but cannot be read, or a
// film that cannot be read at all, stops the run with the reason.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "coding/Settings.h"
#include "image/Picture.h"

namespace zxreel {

struct FrameLookup {
    enum Status {
        Found,
        Missing,   // the normal end of a film
        NotAFile,  // something else is there under the frame's name (a folder): also the end, with a warning
        Failed,    // the film cannot be read (a video file that cannot be opened): the run stops with `error`
    } status = Missing;
    std::string name;   // the frame as messages name it ("" when no name can be made)
    std::string error;  // Failed: the message, naming the file and the reason; Missing in a video: the frames it has
};

class FrameSource {
public:
    virtual ~FrameSource() = default;
    // Whether frame n is there, for the settings as they stand.
    virtual FrameLookup find(int32_t n, const CodingSettings& settings, const FrameSettings& frame) = 0;
    // Loads a frame that was found into `out`, 256 x 192. On failure returns
    // false with `why` the message that stops the run: the frame's file and
    // the reason.
    virtual bool load(int32_t n, const FrameLookup& found, Picture& out, std::string& why) = 0;
};

// What tells whether a file changed: its size and its time to the
// nanosecond; size -1 when there is no such file.
struct FileStamp {
    int64_t size = -1, seconds = 0, nanoseconds = 0;
    bool operator==(const FileStamp&) const = default;
};
FileStamp stampOf(const std::string& name);

// The file name of frame n: the film path, then n split into `digitCount`
// places from the leading one down (the leading place takes all the upper
// digits; a negative n gives places with their own minus signs), then
// ".bmp". Only "3" to "6" are digit counts; any other text gives "".
std::string frameFileName(const std::string& filmPath, const std::string& digitCount, int32_t n);

// Numbered picture files: film path + number + ".bmp", each cut or padded
// with black to 256 x 192.
//
// Once three frames have been loaded at a steady step (a run), the next
// frame's file is read and decoded on a thread of its own while the caller
// works on the one it has; it is taken only when it is the file asked for
// and that file has not changed since (its size and time), else the file is
// read again as always.
class FrameFiles : public FrameSource {
public:
    FrameFiles();
    ~FrameFiles() override;
    FrameFiles(const FrameFiles&) = delete;
    FrameFiles& operator=(const FrameFiles&) = delete;
    FrameLookup find(int32_t n, const CodingSettings& settings, const FrameSettings& frame) override;
    bool load(int32_t n, const FrameLookup& found, Picture& out, std::string& why) override;
    // Whether frames may be read ahead (on until told otherwise).
    void setReadAhead(bool on) { readAhead_ = on; }

private:
    struct Ahead;
    bool readAhead_ = true;
    std::vector<uint8_t> buffer_;  // the frame file's bytes, kept from frame to frame
    std::string filmPath_, digitCount_;  // of the last find, to name the next frame
    int64_t lastLoaded_ = 0, lastStep_ = 0;
    int steady_ = 0;  // loads in a row at the same step
    std::unique_ptr<Ahead> ahead_;
};

}  // namespace zxreel
