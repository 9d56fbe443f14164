#include "engine/FramesAhead.h"

#include <algorithm>
#include <exception>
#include <limits>

#include "attrmode/AttributeSearch.h"
#include "image/PictureFile.h"

namespace zxreel {

void prepareFrameAhead(AheadFrame& frame, const AheadSettings& settings, CellArrays16& scratch) {
    FrameBuffers& b = frame.buffers;
    const CellWindow& w = settings.window;
    // Every cell adjusted first: a cell's targets must hold its adjusted
    // colours before the error of the cells before it arrives.
    for (int cx = w.left; cx <= w.right; ++cx)
        for (int cy = w.top; cy <= w.bottom; ++cy) {
            adjustCellTo(settings.adjust, b.source, b.result, b.targetB, b.targetG, b.targetR, cx, cy, scratch.B,
                         scratch.G, scratch.R);
            if (settings.mode16) continue;
            int8_t& start = frame.startPair[cy][cx];
            const int pair = bestAttributePair(scratch.B, scratch.G, scratch.R, settings.brightFrom,
                                               settings.brightTo, start);
            if (pair >= 0) start = static_cast<int8_t>(pair);
            frame.attributes[cy][cx] = attributeOfPair(pair);
        }
    if (!settings.mode16) return;
    // The error diffusion in the window's cell order, each cell with its flat
    // colour and record.
    for (int cx = w.left; cx <= w.right; ++cx)
        for (int cy = w.top; cy <= w.bottom; ++cy)
            prepareCol16Cell(cx, cy, b, settings.standardizeLevel, scratch, frame.cells16[cy][cx]);
}

FramesAhead::FramesAhead(int threads) : slots_(static_cast<size_t>(std::max(1, threads) + 2)) {
    for (int i = 0; i < std::max(1, threads); ++i) threads_.emplace_back([this] { work(); });
}

FramesAhead::~FramesAhead() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    queued_.notify_all();
    for (std::thread& t : threads_) t.join();
}

namespace {

// Reads the slot's file and makes its frame; false when the file cannot be
// read (the frame is then converted as always, which says why).
bool makeFrame(const std::string& file, const AheadSettings& settings, AheadFrame& data, FileStamp& stamp,
               std::vector<uint8_t>& buffer, CellArrays16& scratch) {
    stamp = stampOf(file);
    if (stamp.size < 0) return false;
    try {
        std::string why;
        if (!loadPictureFile(file, buffer, data.buffers.source, why)) return false;
        prepareFrameAhead(data, settings, scratch);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

void FramesAhead::work() {
    CellArrays16 scratch{};
    std::vector<uint8_t> buffer;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        Slot* next = nullptr;
        queued_.wait(lock, [&] { return quit_ || (next = firstQueued()) != nullptr; });
        if (quit_) return;
        make(*next, lock, buffer, scratch);
    }
}

FramesAhead::Slot* FramesAhead::firstQueued() {
    Slot* first = nullptr;
    for (Slot& s : slots_)
        if (s.state == Slot::Queued && (!first || s.order < first->order)) first = &s;
    return first;
}

void FramesAhead::make(Slot& s, std::unique_lock<std::mutex>& lock, std::vector<uint8_t>& buffer,
                       CellArrays16& scratch) {
    s.state = Slot::Working;
    const std::string file = s.file;
    const AheadSettings settings = s.settings;
    lock.unlock();
    FileStamp stamp;
    const bool loaded = makeFrame(file, settings, *s.data, stamp, buffer, scratch);
    lock.lock();
    finishMaking(s, loaded, stamp);
}

void FramesAhead::finishMaking(Slot& s, bool loaded, const FileStamp& stamp) {
    if (s.dropped) {
        s.dropped = false;
        s.state = Slot::Free;
    } else {
        s.stamp = stamp;
        s.loaded = loaded;
        s.state = Slot::Ready;
    }
    ready_.notify_all();
}

void FramesAhead::drop(Slot& s) {
    if (s.state == Slot::Working) s.dropped = true;
    else if (s.state == Slot::Queued || s.state == Slot::Ready) s.state = Slot::Free;
}

void FramesAhead::release() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (taken_) taken_->state = Slot::Free;
    taken_ = nullptr;
}

AheadFrame* FramesAhead::take(int32_t n, const AheadSettings& settings, const std::string& file) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (taken_) taken_->state = Slot::Free;
    taken_ = nullptr;
    Slot* s = nullptr;
    for (Slot& x : slots_)
        if ((x.state == Slot::Queued || x.state == Slot::Working || x.state == Slot::Ready) && !x.dropped &&
            x.frame == n && x.settings == settings && x.file == file)
            s = &x;
    if (!s) return nullptr;
    // Rather than wait, the caller makes frames nobody has started, this
    // one first.
    while (s->state != Slot::Ready) {
        Slot* next = s->state == Slot::Queued ? s : firstQueued();
        if (next) make(*next, lock, callerBuffer_, callerScratch_);
        else ready_.wait(lock);
    }
    if (!s->loaded) {
        s->state = Slot::Free;
        return nullptr;
    }
    s->state = Slot::Taken;
    taken_ = s;
    const FileStamp stamp = s->stamp;
    lock.unlock();
    // Changed since it was read: read again, as always.
    if (!(stampOf(file) == stamp)) {
        release();
        return nullptr;
    }
    return s->data.get();
}

void FramesAhead::ask(int32_t first, int32_t step, const AheadSettings& settings, const std::string& filmPath,
                      const std::string& digitCount) {
    std::vector<std::pair<int32_t, std::string>> wanted;
    for (int i = 0; i < depth(); ++i) {
        const int64_t n = static_cast<int64_t>(first) + static_cast<int64_t>(step) * i;
        if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max()) break;
        std::string file = frameFileName(filmPath, digitCount, static_cast<int32_t>(n));
        if (file.empty()) break;
        wanted.emplace_back(static_cast<int32_t>(n), std::move(file));
    }
    std::lock_guard<std::mutex> lock(mutex_);
    auto live = [](const Slot& s) {
        return (s.state == Slot::Queued || s.state == Slot::Working || s.state == Slot::Ready) && !s.dropped;
    };
    for (Slot& s : slots_) {
        if (!live(s)) continue;
        const bool keep = s.settings == settings && std::any_of(wanted.begin(), wanted.end(), [&](const auto& w) {
                              return w.first == s.frame && w.second == s.file;
                          });
        if (!keep) drop(s);
    }
    int added = 0;
    for (const auto& w : wanted) {
        const int32_t n = w.first;
        const std::string& file = w.second;
        const bool there = std::any_of(slots_.begin(), slots_.end(),
                                       [&](const Slot& s) { return live(s) && s.frame == n && s.file == file; });
        if (there) continue;
        auto free = std::find_if(slots_.begin(), slots_.end(), [](const Slot& s) { return s.state == Slot::Free; });
        if (free == slots_.end()) break;
        free->state = Slot::Queued;
        free->order = nextOrder_++;
        free->frame = n;
        free->settings = settings;
        free->file = file;
        free->loaded = false;
        ++added;
    }
    // A thread for each frame asked for, not all of them.
    for (int i = 0; i < added; ++i) queued_.notify_one();
}

void FramesAhead::dropAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Slot& s : slots_)
        if (&s != taken_) drop(s);
}

}  // namespace zxreel
