/*
 * Checks NextPictureName against a table of existing store names: each result must equal the
 * expected name and compare greater than every name already there.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "PictureStore.h"

namespace torv::emulator {
namespace {

TEST(NextPictureName, SortsAfterEveryExistingName) {
    struct Case {
        std::vector<std::string> names;
        std::string next;
    };
    const Case cases[] = {
        {{}, "000001.torv"},
        {{"000001.torv"}, "000002.torv"},
        {{"000123.torv", "000009.torv"}, "000124.torv"},
        {{"000099.torv"}, "000100.torv"},
        {{"7.torv"}, "8.torv"},
        {{"shot-0041.torv", "a.torv"}, "shot-0042.torv"},
        {{"999999.torv"}, "999999.torv-000001.torv"},
        {{"000001.torv", "zebra.jpg"}, "zebra.jpg-000001.torv"},
        {{"zebra.jpg-000001.torv", "zebra.jpg"}, "zebra.jpg-000002.torv"},
        {{".torv"}, ".torv-000001.torv"},
    };
    for (const Case& c : cases) {
        std::string next = NextPictureName(c.names);
        EXPECT_EQ(next, c.next);
        // Plain string comparison, so the new name must sort after each existing one byte by byte,
        // as "999999.torv-000001.torv" does after "999999.torv".
        for (const std::string& name : c.names) EXPECT_GT(next, name);
    }
}

}  // namespace
}  // namespace torv::emulator
