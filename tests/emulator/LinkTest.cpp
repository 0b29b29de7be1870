// When the modelled link lets each answer leave, on a clock of the test's own.
#include <gtest/gtest.h>

#include "Link.h"

namespace torv::emulator {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

const Link::Clock::time_point Start = Link::Clock::time_point{} + std::chrono::hours(1);

struct Request {
    microseconds arrival;  // after Start
    size_t pipeBytes;
    microseconds due;  // after Start
};

struct LinkCase {
    const char* name;
    LinkSpeed speed;
    std::vector<Request> requests;  // in the order they arrive
};

class LinkTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkTest, AnswersLeaveWhenTheLinkHasCarriedThem) {
    Link link(GetParam().speed);
    for (const Request& request : GetParam().requests)
        EXPECT_EQ(link.AnswerDue(Start + request.arrival, request.pipeBytes), Start + request.due)
            << "request arriving at " << request.arrival.count() << " us";
}

INSTANTIATE_TEST_SUITE_P(
    Speeds, LinkTest,
    ::testing::Values(LinkCase{"NoneAnswersAtOnce",
                               LinkSpeed::None,
                               {{microseconds(0), 0, microseconds(0)},
                                {microseconds(5), 300000, microseconds(5)}}},
                      LinkCase{"ControlRequestsTakeThreeMilliseconds",
                               LinkSpeed::FullSpeed,
                               {{microseconds(0), 0, milliseconds(3)},
                                {microseconds(10), 0, microseconds(3010)}}},
                      LinkCase{"APipeReadTakesAMicrosecondPerByteMore",
                               LinkSpeed::FullSpeed,
                               {{microseconds(0), 0, milliseconds(3)},
                                {milliseconds(3), 40000, milliseconds(3 + 3 + 40)},
                                // a read that delivers nothing is a request like any other
                                {milliseconds(46), 0, milliseconds(49)}}},
                      LinkCase{"AReadWaitsForThePipeToDeliverTheOneBefore",
                               LinkSpeed::FullSpeed,
                               {{microseconds(0), 10000, milliseconds(13)},
                                {milliseconds(1), 10000, milliseconds(23)},
                                // control requests do not wait for the pipe
                                {milliseconds(2), 0, milliseconds(5)},
                                // once the pipe is free again, a read is on its own
                                {milliseconds(30), 1000, milliseconds(34)}}}),
    [](const ::testing::TestParamInfo<LinkCase>& param) { return param.param.name; });

}  // namespace
}  // namespace torv::emulator
