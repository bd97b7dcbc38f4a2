// vortigrid-render run as a process: its frames are the lattice's frames, its files are
// deterministic and what was asked, and it leaves nothing behind when it cannot write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "frame_cases.h"
#include "frame_comparison.h"
#include "offscreen/offscreen_context.h"
#include "picture_files.h"

namespace {

using linuxtest::Finished;
using linuxtest::Run;
using linuxtest::TemporaryFolder;

// Runs the renderer as a child process and judges it from outside, by its exit code, its two
// output streams and the files it leaves. Render supplies the program's path, and RenderedPng
// builds on it to turn a seed and a frame number into pixels. Those pixels are compared with a
// frame drawn in this process, with the frames of a GIF and with another seed's picture. The
// remaining tests hold the exit codes apart: 0 for success, 1 for output that cannot be written, 2
// for a usage error.
Finished Render(std::vector<std::string> args) {
    args.insert(args.begin(), VORTIGRID_RENDER_PATH);
    return Run(args);
}

// The file is named after the frame alone, so a second call with the same frame and folder
// overwrites the first picture, whatever its seed. The checks are EXPECT because ASSERT cannot be
// used in a function that returns a value; after a failure the caller gets whatever was read,
// possibly an empty picture.
linuxtest::Rgba RenderedPng(const TemporaryFolder& folder, std::uint32_t seed, std::uint64_t frame,
                            int width, int height) {
    const std::string path = folder / ("frame" + std::to_string(frame) + ".png");
    const Finished done =
        Render({"--seed", std::to_string(seed), "--frame", std::to_string(frame), "--size",
                std::to_string(width) + "x" + std::to_string(height), "-o", path});
    EXPECT_EQ(done.code, 0) << done.err;
    linuxtest::Rgba picture;
    EXPECT_TRUE(linuxtest::ReadPng(path, &picture)) << path;
    return picture;
}

TEST(Render, FrameKIsTheLatticeAfterKStepsDrawnOffscreen) {
    TemporaryFolder folder;
    for (const FrameCase& c : kFrameCases) {
        SCOPED_TRACE(FrameFileName(c));
        // The lattice tests' way to a frame: the schedule stepped, then one frame drawn.
        OffscreenContext context(c.width, c.height);
        // Without a current context the GL calls that follow would have nothing to draw on, so the
        // test stops here.
        ASSERT_TRUE(context.current());
        DrawCaseFrame(c, context.surface());
        const std::vector<std::uint8_t> bottomUp = context.ReadPixels();
        std::vector<std::uint8_t> expected(bottomUp.size());
        const std::size_t row = static_cast<std::size_t>(c.width) * 4;
        // ReadPixels gives the bottom row first and a PNG the top row, so row y comes from row
        // height - 1 - y: with 60 rows, row 0 is taken from row 59. Every fourth byte is set to 0
        // because ReadPng clears the alpha as well.
        for (int y = 0; y < c.height; ++y)
            for (std::size_t i = 0; i < row; ++i)
                expected[y * row + i] = i % 4 == 3 ? 0 : bottomUp[(c.height - 1 - y) * row + i];

        // Frames are counted from 1, so the frame drawn after c.steps steps is number c.steps + 1:
        // with no steps taken it is frame 1.
        const linuxtest::Rgba drawn = RenderedPng(folder, c.seed, c.steps + 1, c.width, c.height);
        ASSERT_EQ(drawn.width, c.width);
        ASSERT_EQ(drawn.height, c.height);
        // The same drawing on the same kind of surface: nothing may differ at all.
        const Comparison result = Compare(drawn.pixels, expected, c.width, c.height);
        EXPECT_EQ(result.differing, 0) << result.unpaired << " unpaired";
        // Two black pictures would also agree. More than a twentieth of the area must be lit: over
        // 960 pixels at 160 x 120.
        EXPECT_GT(result.lit, c.width * c.height / 20) << "a nearly empty frame proves little";
    }
}

TEST(Render, SameArgumentsGiveTheSameBytesAndAnotherSeedAnotherPicture) {
    TemporaryFolder folder;
    // Each list ends in -o so that the loop can append the output path as its value. One run makes
    // a single picture and the other an animation, so both writers are covered.
    const std::vector<std::vector<std::string>> runs = {
        {"--seed", "879", "--frame", "700", "--size", "160x120", "-o"},
        {"--seed", "879", "--frames", "3:11", "--size", "96x72", "-o"},
    };
    for (const auto& args : runs) {
        std::string bytes[2];
        for (int attempt = 0; attempt < 2; ++attempt) {
            std::vector<std::string> withFile = args;
            // The two attempts write to separate names, out0 and out1, so the second cannot pass
            // by leaving the first one's file in place. The names have no extension, which both
            // formats accept.
            withFile.push_back(folder / ("out" + std::to_string(attempt)));
            const Finished done = Render(withFile);
            ASSERT_EQ(done.code, 0) << done.err;
            bytes[attempt] = linuxtest::ReadFile(withFile.back());
        }
        // Two empty files would be equal too, so the size is checked before the comparison.
        EXPECT_GT(bytes[0].size(), 100u) << args[3];
        // Compared inside EXPECT_TRUE so that a failure does not print the binary contents;
        // args[3] is the frame or the range and tells the runs apart.
        EXPECT_TRUE(bytes[0] == bytes[1]) << args[3] << ": two runs wrote different bytes";
    }
    // Only the seed differs between these two, which shows that the seed reaches the drawing.
    const linuxtest::Rgba one = RenderedPng(folder, 879, 700, 160, 120);
    const linuxtest::Rgba other = RenderedPng(folder, 880, 700, 160, 120);
    EXPECT_NE(one.pixels, other.pixels);
}

// The range includes its end when a step lands on it: 4:10 by 3 gives 4, 7 and 10, while 1:10 by
// the default of 2 stops at 9, since 11 lies outside. The delay equals the step even when there is
// a single frame, as in 250:250 by 7.
TEST(Render, GifHoldsEveryStepthFrameShownForStepCentiseconds) {
    TemporaryFolder folder;
    struct Case {
        const char* range;
        const char* step;  // nullptr: the default
        std::vector<std::uint64_t> frames;
        int delay;
    } cases[] = {
        {"1:10", nullptr, {1, 3, 5, 7, 9}, 2},
        {"4:10", "3", {4, 7, 10}, 3},
        {"250:250", "7", {250}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        // Every case writes to this same path, so the later ones also show that an existing file
        // is replaced.
        const std::string path = folder / "animation.gif";
        std::vector<std::string> args = {"--seed", "2",     "--frames", c.range,
                                         "--size", "80x60", "-o",       path};
        if (c.step) args.insert(args.end(), {"--step", c.step});
        const Finished done = Render(args);
        ASSERT_EQ(done.code, 0) << done.err;
        linuxtest::GifAnimation animation;
        ASSERT_TRUE(linuxtest::ReadGif(path, &animation));
        EXPECT_EQ(animation.width, 80);
        EXPECT_EQ(animation.height, 60);
        EXPECT_TRUE(animation.loops);
        // This must stop the test on a mismatch, because the loop below indexes animation.frames
        // by the expected count.
        ASSERT_EQ(animation.frames.size(), c.frames.size());
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            SCOPED_TRACE("frame " + std::to_string(c.frames[i]));
            // ReadGif leaves the alpha at 0 and ReadPng clears it, so whole pixel buffers can be
            // compared.
            EXPECT_EQ(animation.frames[i].delay, c.delay);
            // The palette loses nothing: each frame is that frame's PNG exactly.
            EXPECT_EQ(animation.frames[i].picture.pixels,
                      RenderedPng(folder, 2, c.frames[i], 80, 60).pixels);
        }
    }
}

TEST(Render, OutputThatCannotBeWrittenFailsAndLeavesNothing) {
    TemporaryFolder folder;
    // A folder already holding the output's name makes the final rename fail, whatever rights the
    // user running the test has.
    ASSERT_TRUE(std::filesystem::create_directory(folder / "taken"));
    struct Case {
        std::string output;
        std::vector<std::string> mode;
    } cases[] = {
        // The picture is complete before the rename onto a folder fails.
        {folder / "taken", {"--frame", "3"}},
        {folder / "taken", {"--frames", "1:5"}},
        {folder / "missing/frame.png", {"--frame", "3"}},
        {folder / "missing/animation.gif", {"--frames", "1:5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output + " " + c.mode[0]);
        std::vector<std::string> args = {"--seed", "5", "--size", "64x48", "-o", c.output};
        args.insert(args.end(), c.mode.begin(), c.mode.end());
        const Finished done = Render(args);
        // 1 and not 2: the arguments are valid and only the writing failed, so there is one line
        // of error and no usage text.
        EXPECT_EQ(done.code, 1);
        EXPECT_NE(done.err.find("cannot write " + c.output), std::string::npos) << done.err;
        EXPECT_EQ(linuxtest::LineCount(done.err), 1) << done.err;
        // The list is exact, so it catches a temporary file left beside the target as well as a
        // "missing" folder created on the way.
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"taken"});
        // The listing above does not look inside the folder, so a file put into it would show only
        // here.
        EXPECT_TRUE(std::filesystem::is_empty(folder / "taken"));
    }
}

// The format follows --frame or --frames, never the name: a name whose extension says another
// format is refused before anything is drawn, with the extension it needs named, as a usage
// error. The extension is the last part's (a folder may have a dot), in any case; a name without
// one is taken as given (the "taken" cases above).
TEST(Render, AnOutputNameOfAnotherFormatIsRefusedAndNothingWritten) {
    struct Case {
        // An empty mode gives neither --frame nor --frames; the cases expect a PNG then.
        std::vector<std::string> mode;
        const char* name;
        const char* wanted;  // nullptr: taken
    } cases[] = {
        {{"--frames", "1:3"}, "clip.mp4", ".gif"},
        {{"--frames", "1:3"}, "clip.avi", ".gif"},
        {{"--frames", "1:3"}, "clip.png", ".gif"},
        {{"--frames", "1:3"}, "clip.gif.tmp", ".gif"},
        {{"--frame", "3"}, "frame.gif", ".png"},
        {{}, "frame.jpg", ".png"},
        {{}, "frame.", ".png"},
        {{"--frames", "1:3"}, "CLIP.GIF", nullptr},
        {{"--frame", "3"}, "Frame.Png", nullptr},
        {{}, "out.d/frame", nullptr},
        {{}, ".png", nullptr},  // a hidden file's name, no extension
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.mode.empty() ? "" : " " + c.mode[0]));
        // Each case gets a new folder, so a file from an accepted name cannot upset the listing
        // checked for a refused one.
        TemporaryFolder folder;
        ASSERT_TRUE(std::filesystem::create_directory(folder / "out.d"));
        std::vector<std::string> args = {"--seed", "5", "--size", "32x24", "-o", folder / c.name};
        args.insert(args.end(), c.mode.begin(), c.mode.end());
        const Finished done = Render(args);
        if (!c.wanted) {
            EXPECT_EQ(done.code, 0) << done.err;
            EXPECT_TRUE(std::filesystem::is_regular_file(folder / c.name));
            // The checks below are for refused names only.
            continue;
        }
        EXPECT_EQ(done.code, 2);
        EXPECT_EQ(done.out, "");
        const std::string first = done.err.substr(0, done.err.find('\n'));
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(first.rfind("vortigrid-render: ", 0), 0u) << done.err;
        EXPECT_NE(first.find(c.wanted), std::string::npos) << first;
        // The message must repeat the whole path as it was given, not just its last part.
        EXPECT_NE(first.find(folder / c.name), std::string::npos) << first;
        EXPECT_NE(done.err.find("\nusage: vortigrid-render"), std::string::npos) << done.err;
        // Only the folder made above may remain.
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"out.d"});
    }
}

TEST(Render, BadArgumentsGiveUsageAndExitTwo) {
    // Some entries hold a bad value: 4294967296 is 2^32, one more than 32 bits can hold, and 5:4
    // ends before it begins. Others are well formed but do not belong together, such as --step
    // without --frames or --schedule with -o. The output names are relative, since no case is
    // expected to get as far as writing.
    const std::vector<std::vector<std::string>> cases = {
        {},  // no output file
        {"--frame", "0", "-o", "x.png"},
        {"--frame", "-3", "-o", "x.png"},
        {"--frame", "12abc", "-o", "x.png"},
        {"--seed", "4294967296", "-o", "x.png"},
        {"--size", "0x10", "-o", "x.png"},
        {"--size", "640", "-o", "x.png"},
        {"--size", "9000x10", "-o", "x.png"},
        {"--frames", "5:4", "-o", "x.gif"},
        {"--frames", "5", "-o", "x.gif"},
        {"--frames", "1:5", "--step", "0", "-o", "x.gif"},
        {"--step", "2", "-o", "x.png"},
        {"--frame", "2", "--frames", "1:3", "-o", "x.gif"},
        {"--schedule", "--cycles", "0"},
        {"--schedule", "-o", "x.png"},
        {"--cycles", "3", "-o", "x.png"},
        {"-o"},
        {"--bogus"},
        {"--frames", "1:5", "--jobs", "0", "-o", "x.gif"},
        {"--frames", "1:5", "--jobs", "65", "-o", "x.gif"},
        {"--frames", "1:5", "--jobs", "-2", "-o", "x.gif"},
        {"--frames", "1:5", "--jobs", "4x", "-o", "x.gif"},
        {"--frames", "1:5", "--jobs"},
        {"--frame", "5", "--jobs", "2", "-o", "x.png"},
        {"--schedule", "--jobs", "2"},
    };
    for (const auto& args : cases) {
        std::string shown;
        for (const std::string& arg : args) shown += arg + " ";
        SCOPED_TRACE(shown);
        const Finished done = Render(args);
        EXPECT_EQ(done.code, 2);
        EXPECT_NE(done.err.find("usage: vortigrid-render"), std::string::npos) << done.err;
        // Standard output stays empty on an error, so a caller that pipes it never takes the usage
        // text for a result.
        EXPECT_EQ(done.out, "");
        // One line says what is wrong; the usage follows it.
        EXPECT_EQ(done.err.rfind("vortigrid-render: ", 0), 0u) << done.err;
    }
    // Help that was asked for is a success and goes to standard output, unlike the usage text
    // after an error.
    const Finished help = Render({"--help"});
    EXPECT_EQ(help.code, 0);
    for (const char* option : {"--jobs N", "--quiet"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    const Finished version = Render({"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, std::string("vortigrid-render ") + VORTIGRID_VERSION + "\n");
}

TEST(Render, ScheduleListsTheCyclesOfTheSeed) {
    const Finished done = Render({"--schedule", "--seed", "1", "--cycles", "2"});
    ASSERT_EQ(done.code, 0) << done.err;
    // Seed 1 draws 41, 18467, 6334, 26500, 19169, 15724: targets 41/32767, 6334/32767,
    // 19169/32767 and periods 25 x floor(r x 30 + 10) = 650, 850, 600, whose lcm is 132600.
    std::istringstream lines(done.out);
    std::string line;
    std::vector<std::string> rows;
    while (std::getline(lines, line)) rows.push_back(line);
    // Two cycles make four rows: the seed, a second row whose text is not checked here, and one
    // row for each cycle. The size is asserted because rows[2] and rows[3] are read below.
    ASSERT_EQ(rows.size(), 4u) << done.out;
    EXPECT_EQ(rows[0], "seed 1");
    std::istringstream first(rows[2]);
    std::uint64_t cycle, start, x, y, z, length;
    double red, green, blue;
    // The columns are read in the order they are printed, so a column added or moved in the
    // listing must be changed here too.
    first >> cycle >> start >> x >> y >> z >> length >> red >> green >> blue;
    EXPECT_EQ(cycle, 1u);
    EXPECT_EQ(start, 1u);
    // The second draw gives this one: 18467 / 32767 is about 0.564, times 30 plus 10 is 26.9,
    // rounded down to 26, and 25 x 26 = 650.
    EXPECT_EQ(x, 650u);
    EXPECT_EQ(y, 850u);
    EXPECT_EQ(z, 600u);
    // The cycle ends when all three periods end together: 132600 is 204 x 650, 156 x 850 and 221 x
    // 600.
    EXPECT_EQ(length, 132600u);
    EXPECT_NEAR(red, 41 / 32767.0, 1e-4);
    EXPECT_NEAR(green, 6334 / 32767.0, 1e-4);
    EXPECT_NEAR(blue, 19169 / 32767.0, 1e-4);
    std::istringstream second(rows[3]);
    second >> cycle >> start;
    EXPECT_EQ(cycle, 2u);
    // Frames count from 1, so the first cycle covers 1 to 132600.
    EXPECT_EQ(start, 132601u) << "the second cycle starts right after the first one's last frame";
}

}  // namespace
