// Frames drawn offscreen: what a context holds read back as a picture, and the frames of a GIF
// drawn and encoded by several workers at once, each with an offscreen context of its own, handed
// back in the order they were given. The schedule stays with the caller, stepped as one sequence;
// a worker draws only from the values it is given, so every worker count gives the same bytes.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/lattice.h"
#include "offscreen/picture.h"
#include "offscreen/offscreen_context.h"

// What the surface holds, as a picture: rows top down, alpha dropped.
Picture ReadPicture(const OffscreenContext& context);

// The number of workers by default: the cores this process may run on, at most 16.
int DefaultJobs();

class FrameWorkers {
public:
    // workers threads drawing width x height frames, each encoded as a GIF frame shown for delay
    // centiseconds. At most two frames a worker are in flight (given and not yet taken), which
    // bounds the memory whatever the GIF's length.
    FrameWorkers(int workers, int width, int height, int delay);
    ~FrameWorkers();
    FrameWorkers(const FrameWorkers&) = delete;
    FrameWorkers& operator=(const FrameWorkers&) = delete;

    // Whether another frame may be given now.
    bool Room();
    // The next frame to draw; call only when there is room.
    void Give(const LatticeFrame& frame);
    // The oldest frame not yet taken, encoded; waits for it. False, with the error, once a worker
    // has failed.
    bool Take(std::string* bytes, std::string* error);

private:
    struct Job {
        std::uint64_t number;
        LatticeFrame frame;
    };
    struct Slot {
        bool ready = false;
        std::string bytes;
    };
    void Work();

    const int width_, height_, delay_;
    std::mutex mutex_;
    std::condition_variable jobsWaiting_, frameReady_;
    std::deque<Job> jobs_;
    std::vector<Slot> slots_;  // frame n in slot n % size, from given until taken
    std::uint64_t given_ = 0, taken_ = 0;
    bool stopping_ = false;
    std::string error_;  // the first failure
    std::vector<std::thread> threads_;
};
