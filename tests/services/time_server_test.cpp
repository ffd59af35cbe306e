// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "services/TimeServer.h"
#include "support/OnlineFixture.h"

namespace gorlanth {
namespace {

class TimeServerTest : public ::testing::Test, protected testing::OnlineFixture {
  protected:
    // The reference is valid once LoadScene has run the callback, which sets `t`. The address is
    // set there too, before the first frame runs.
    TimeServer& Spawn() {
        TimeServer* t = nullptr;
        LoadScene([&](Engine& e) {
            t = &e.CreateObject("TimeServer").AddComponent<TimeServer>();
            t->serverUri = "http://time/time";
        });
        return *t;
    }
    /// Answers the oldest open request and lets one frame deliver it.
    void Answer(WebResponse r) {
        // Guards front() on an empty list. A failed ASSERT leaves this helper only, so the calling
        // test goes on to its own checks.
        ASSERT_FALSE(fake->Open().empty());
        fake->Finish(fake->Open().front()->id, std::move(r));
        RunFrames(1);
    }
};

TEST_F(TimeServerTest, AnswersSetTheFlagsAndTheShiftedCalendar) {
    TimeServer& t = Spawn();
    RunFrames(1);
    EXPECT_TRUE(Logged("#InitTimeServer"));
    ASSERT_EQ(OpenUrls(), std::vector<std::string>{"http://time/time"});

    Answer(WebResponse::Success(R"({"UnixTimeStamp":1640995200,"other":"x"})"));  // 2022-01-01 00:00:00 UTC
    EXPECT_TRUE(t.isLoaded && t.isCompleteLoaded);
    EXPECT_FALSE(t.isHttpError || t.isNetworkError);
    EXPECT_EQ(t.TimeServerUnix, 1640995200);
    // Midnight UTC is expected as hour 2: the calendar fields are shifted by two hours, while
    // TimeServerUnix keeps the received value.
    EXPECT_EQ((std::vector<int>{t.TimeServerYear, t.TimeServerMonth, t.TimeServerDay, t.TimeServerHours,
                                t.TimeServerMinutes, t.TimeServerSeconds}),
              (std::vector<int>{2022, 1, 1, 2, 0, 0}));

    RunSeconds(1);
    Answer(WebResponse::HttpFailure(500, "HTTP/1.1 500 Internal Server Error"));
    EXPECT_TRUE(t.isHttpError && t.isLoaded);
    EXPECT_FALSE(t.isCompleteLoaded);
    EXPECT_EQ(t.TimeServerUnix, 1640995200) << "the time keeps the last good answer";
    EXPECT_TRUE(
        Logged("TimeServer - (<color=yellow>Http Error</color>) ->HTTP/1.1 500 Internal Server Error"));

    RunSeconds(1);
    Answer(WebResponse::ConnectionFailure("Connection refused"));
    EXPECT_TRUE(t.isNetworkError && t.isLoaded);
    EXPECT_TRUE(Logged("TimeServer - (<color=yellow>Network Error</color>) ->Connection refused"));

    // Not JSON: the mapping fails before any flag is set.
    RunSeconds(1);
    Answer(WebResponse::Success("<html>"));
    // The flags of the previous answer are gone too, so they are cleared before the new one is
    // read.
    EXPECT_FALSE(t.isLoaded || t.isCompleteLoaded || t.isNetworkError || t.isHttpError);

    // Empty: counts as loaded, and the time stays.
    RunSeconds(1);
    Answer(WebResponse::Success(""));
    EXPECT_TRUE(t.isLoaded && t.isCompleteLoaded);
    EXPECT_EQ(t.TimeServerUnix, 1640995200);

    // No key: time 0.
    RunSeconds(1);
    Answer(WebResponse::Success("{}"));
    // Valid JSON without the key overwrites the time with 0, unlike the empty body above. The
    // shift turns it into 02:00 on 1 January 1970.
    EXPECT_EQ(t.TimeServerUnix, 0);
    EXPECT_EQ((std::vector<int>{t.TimeServerYear, t.TimeServerMonth, t.TimeServerDay, t.TimeServerHours}),
              (std::vector<int>{1970, 1, 1, 2}));
}

TEST_F(TimeServerTest, AHostThatNeverAnswersHoldsNoMoreRequestsThanTheTimeOutHasSeconds) {
    WebLimits limits;
    limits.requestTimeout = 4.5;
    web->SetLimits(limits);
    TimeServer& t = Spawn();
    RunSeconds(20);
    // The cap is the time-out in whole seconds: 4.5 gives 4. After 20 s without an answer the open
    // requests stand at 4 and not at about 20.
    EXPECT_EQ(t.MaxInFlight(), 4);
    EXPECT_EQ(fake->Open().size(), 4u);
    // One ends (its time-out): the next second starts one more, never more than the cap.
    Answer(WebResponse::ConnectionFailure(WebClient::kTimedOutError));
    EXPECT_TRUE(t.isNetworkError);
    RunSeconds(3);
    EXPECT_EQ(fake->Open().size(), 4u);
    // Four requests before the time-out and one after it: three further seconds refill the single
    // free place once.
    EXPECT_EQ(fake->Requests().size(), 5u);
}

}  // namespace
}  // namespace gorlanth
