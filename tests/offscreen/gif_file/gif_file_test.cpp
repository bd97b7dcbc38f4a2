#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

#include "child_process.h"
#include "offscreen/gif_file.h"
#include "picture_files.h"

namespace {

Picture Make(int width, int height, const std::function<std::uint32_t(int, int)>& colourAt) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t colour = colourAt(x, y);
            picture.rgb.push_back(static_cast<std::uint8_t>(colour >> 16));
            picture.rgb.push_back(static_cast<std::uint8_t>(colour >> 8));
            picture.rgb.push_back(static_cast<std::uint8_t>(colour));
        }
    return picture;
}

// The lattice never has more than a few colours, but a frame of any picture must still come out
// as itself: exactly while it has at most 256 colours, and past that every pixel near its own
// colour through the palette the quantiser picks. Encoding is also repeatable, so that the
// renderer's bytes stay the same from run to run.
TEST(GifFile, AFrameKeepsItsColoursAndPastTwoHundredFiftySixComesOutNearThem) {
    struct Case {
        const char* name;
        Picture picture;
        int worst;    // the largest difference of a channel; 0: exact
        double mean;  // the mean difference of a channel
    } cases[] = {
        {"256 colours, exactly",
         Make(16, 16,
              [](int x, int y) {
                  const auto i = static_cast<std::uint32_t>(16 * y + x);
                  return i << 16 | (255 - i) << 8 | (i * 7 & 255);
              }),
         0, 0},
        {"257 colours, one past",
         Make(257, 3,
              [](int x, int) {
                  const auto i = static_cast<std::uint32_t>(x);
                  return (i & 255) << 16 | (i >> 8) * 200 << 8 | 64;
              }),
         12, 3},
        {"a gradient of 65,536 colours",
         Make(256, 256,
              [](int x, int y) { return static_cast<std::uint32_t>(x << 16 | y << 8 | 128); }),
         // Median cut over 5 bits a channel into 256 boxes of about 16 x 16 levels: measured 35
         // at worst, 5.6 on average; a palette in the wrong order is off by about a hundred.
         40, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes, again, error;
        ASSERT_TRUE(EncodeGifFrame(c.picture, 7, &bytes, &error)) << error;
        ASSERT_TRUE(EncodeGifFrame(c.picture, 7, &again, &error)) << error;
        EXPECT_EQ(bytes, again) << "the same picture encoded twice gave other bytes";

        linuxtest::TemporaryFolder folder;
        const std::string path = folder / "frame.gif";
        GifWriter writer(path);
        ASSERT_TRUE(writer.Open(c.picture.width, c.picture.height, &error)) << error;
        ASSERT_TRUE(writer.AddEncodedFrame(bytes, &error)) << error;
        ASSERT_TRUE(writer.Finish(&error)) << error;
        linuxtest::GifAnimation animation;
        ASSERT_TRUE(linuxtest::ReadGif(path, &animation));
        ASSERT_EQ(animation.frames.size(), 1u);
        const linuxtest::GifFrame& frame = animation.frames[0];
        EXPECT_EQ(frame.delay, 7);
        ASSERT_EQ(frame.picture.width, c.picture.width);
        ASSERT_EQ(frame.picture.height, c.picture.height);

        int worst = 0;
        long total = 0;
        const std::size_t pixels = c.picture.rgb.size() / 3;
        for (std::size_t p = 0; p < pixels; ++p)
            for (std::size_t channel = 0; channel < 3; ++channel) {
                const int difference = std::abs(frame.picture.pixels[4 * p + channel] -
                                                c.picture.rgb[3 * p + channel]);
                worst = std::max(worst, difference);
                total += difference;
            }
        EXPECT_LE(worst, c.worst);
        EXPECT_LE(static_cast<double>(total) / static_cast<double>(3 * pixels), c.mean);
    }
}

}  // namespace
