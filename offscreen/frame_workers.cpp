/*
 * Draws and encodes frames on several threads and hands them back in the order given. Give numbers
 * a frame and queues it; a worker draws it in its own context and puts the bytes in the slot for
 * that number; Take waits on the slot of the oldest number outstanding. One mutex guards the
 * queue, slots, counters and error. The caller must see Room return true before Give, or two
 * frames could share a slot.
 */
#include "offscreen/frame_workers.h"

#include <sched.h>

#include <algorithm>
#include <memory>

#include <GL/gl.h>

#include "gl/lattice.h"
#include "offscreen/gif_file.h"

Picture ReadPicture(const OffscreenContext& context) {
    Picture picture;
    picture.width = context.width();
    picture.height = context.height();
    const std::size_t row = static_cast<std::size_t>(picture.width) * 3;
    picture.rgb.resize(row * picture.height);
    // Read as RGB straight into the picture (no second copy of the frame per worker), then the
    // rows turned top down.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, picture.width, picture.height, GL_RGB, GL_UNSIGNED_BYTE, picture.rgb.data());
    // Half the height is enough, as each step swaps two rows: with 5 rows, 0 and 4, then 1 and 3,
    // while row 2 stays.
    for (int y = 0; y < picture.height / 2; ++y)
        std::swap_ranges(picture.rgb.begin() + y * row, picture.rgb.begin() + (y + 1) * row,
                         picture.rgb.end() - (y + 1) * row);
    return picture;
}

int DefaultJobs() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) != 0) return 1;
    return std::clamp(CPU_COUNT(&cores), 1, 16);
}

namespace {
// Contexts are made and destroyed one at a time: Mesa's offscreen library is not asked to do
// either on two threads at once.
std::mutex contextMutex;
}  // namespace

FrameWorkers::FrameWorkers(int workers, int width, int height, int delay)
    : width_(width), height_(height), delay_(delay), slots_(2 * static_cast<std::size_t>(workers)) {
    for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { Work(); });
}

FrameWorkers::~FrameWorkers() {
    {
        // Set under the mutex so that a worker about to sleep cannot miss the wake-up. Frames
        // being drawn are finished; those still queued are dropped.
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    jobsWaiting_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

bool FrameWorkers::Room() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Three workers have 6 slots: after frames 0 to 5 there is no room until frame 0 is taken, and
    // frame 6 then reuses slot 0.
    return given_ - taken_ < slots_.size();
}

void FrameWorkers::Give(const LatticeFrame& frame) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(Job{given_++, frame});
    }
    jobsWaiting_.notify_one();
}

bool FrameWorkers::Take(std::string* bytes, std::string* error) {
    std::unique_lock<std::mutex> lock(mutex_);
    Slot& slot = slots_[taken_ % slots_.size()];
    frameReady_.wait(lock, [&] { return slot.ready || !error_.empty(); });
    if (!error_.empty()) {
        *error = error_;
        return false;
    }
    bytes->swap(slot.bytes);
    slot.bytes.clear();
    slot.ready = false;
    ++taken_;
    return true;
}

void FrameWorkers::Work() {
    std::unique_ptr<OffscreenContext> context;
    {
        std::lock_guard<std::mutex> made(contextMutex);
        context = std::make_unique<OffscreenContext>(width_, height_);
        if (context->current()) PrepareDrawing(width_, height_);
    }
    std::string failure;
    if (!context->current()) failure = "no offscreen OpenGL context (Mesa's OSMesa)";
    for (;;) {
        std::unique_lock<std::mutex> lock(mutex_);
        // A failure arrives here from the missing context or from the last encoding. Waking the
        // waiters lets Take return the error instead of waiting for a frame that will not come.
        if (!failure.empty()) {
            if (error_.empty()) error_ = failure;
            frameReady_.notify_all();
        }
        jobsWaiting_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
        if (stopping_ || !error_.empty()) break;
        const Job job = jobs_.front();
        jobs_.pop_front();
        // Drawing and encoding run unlocked, which is what lets the workers overlap.
        lock.unlock();

        glClear(GL_COLOR_BUFFER_BIT);
        DrawLattice(job.frame);
        std::string bytes;
        const bool encoded = EncodeGifFrame(ReadPicture(*context), delay_, &bytes, &failure);

        lock.lock();
        if (encoded) {
            Slot& slot = slots_[job.number % slots_.size()];
            slot.bytes.swap(bytes);
            slot.ready = true;
            frameReady_.notify_all();
        }
    }
    // Leaving the loop has already released mutex_, so the two mutexes are not held together. The
    // context is destroyed on the thread that made it.
    std::lock_guard<std::mutex> destroyed(contextMutex);
    context.reset();
}
