// A decoder context set up for the camera's picture size, writing into an output
// buffer that starts as 0xAA everywhere.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "Decoder.h"
#include "DecoderContext.h"

namespace vindel {

class DecoderFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        context.width = PictureWidth;
        context.height = PictureHeight;
        context.output = output.data();
        ASSERT_TRUE(SetUpDecoder(context));
    }
    std::vector<uint8_t> output = std::vector<uint8_t>(DecodedPictureSize, 0xAA);
    DecoderContext context;
};

}  // namespace vindel
