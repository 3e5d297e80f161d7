// Which failures the engine tries again, how long it waits between tries, and when it
// gives up; and the host a name lookup asks about.

#include "engines/download/retry_policy.h"

#include <gtest/gtest.h>
#include <netdb.h>

#include "engines/download/host_lookup.h"

namespace tessal::xldl {
namespace {

using namespace std::chrono_literals;

TEST(RetryPolicy, OnlyFailuresTimeMayCureAreTriedAgain) {
    const struct {
        int aria2_code;
        FailureKind kind;
    } cases[] = {
        {1, FailureKind::kTransient},  {2, FailureKind::kTransient},
        {5, FailureKind::kTransient},  {6, FailureKind::kTransient},
        {29, FailureKind::kTransient}, {3, FailureKind::kPermanent},
        {9, FailureKind::kPermanent},  {17, FailureKind::kPermanent},
        {22, FailureKind::kPermanent}, {24, FailureKind::kPermanent},
        {13, FailureKind::kPermanent}, {19, FailureKind::kNameLookup},
    };
    for (const auto& failure : cases)
        EXPECT_EQ(ClassifyFailure(failure.aria2_code), failure.kind) << failure.aria2_code;
}

TEST(RetryPolicy, OnlyANameTheResolverDeniesEndsTheTask) {
    EXPECT_EQ(VerdictOfLookup(EAI_NONAME), LookupVerdict::kMissing);
    EXPECT_EQ(VerdictOfLookup(EAI_NODATA), LookupVerdict::kMissing);
    // During an outage the resolver cannot be reached: that is no verdict on the name.
    EXPECT_EQ(VerdictOfLookup(EAI_AGAIN), LookupVerdict::kRetryable);
    EXPECT_EQ(VerdictOfLookup(EAI_FAIL), LookupVerdict::kRetryable);
    EXPECT_EQ(VerdictOfLookup(EAI_SYSTEM), LookupVerdict::kRetryable);
    EXPECT_EQ(VerdictOfLookup(0), LookupVerdict::kRetryable);
}

TEST(RetryPolicy, WaitsDoubleUpToTheLongestAndProgressStartsThemAgain) {
    const RetryTimes times;
    const Clock::time_point start{};
    RetryBudget budget;
    budget.Start(start);
    std::vector<std::chrono::milliseconds> waits;
    for (int i = 0; i < 5; ++i)
        waits.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(
            *budget.NextTry(times, start) - start));
    EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{1s, 2s, 4s, 5s, 5s}));

    budget.OnBytes(1000, start + 10s);
    EXPECT_EQ(*budget.NextTry(times, start + 10s), start + 11s);
    budget.OnBytes(1000, start + 20s);  // no more than before: no progress
    EXPECT_EQ(*budget.NextTry(times, start + 20s), start + 22s);
}

TEST(RetryPolicy, GivesUpOnlyAfterTheLimitWithoutProgress) {
    const RetryTimes times;
    const Clock::time_point start{};
    RetryBudget budget;
    budget.Start(start);
    EXPECT_TRUE(budget.NextTry(times, start + 4min + 59s));
    EXPECT_FALSE(budget.NextTry(times, start + 5min));
    budget.OnBytes(1, start + 5min + 1s);
    EXPECT_TRUE(budget.NextTry(times, start + 9min));
    EXPECT_FALSE(budget.NextTry(times, start + 10min + 1s));
}

TEST(HostOfUrl, TakesTheHostOutOfEveryUrlForm) {
    const struct {
        const char* url;
        const char* host;
    } cases[] = {
        {"http://dl1.example.com/lessons/a.tessal", "dl1.example.com"},
        {"http://dl1.example.com:8080/a", "dl1.example.com"},
        {"https://member:secret@dl1.example.com/a", "dl1.example.com"},
        {"http://[::1]:8080/a", "::1"},
        {"http://dl1.example.com?x=a@b", "dl1.example.com"},
        {"http://dl1.example.com", "dl1.example.com"},
        {"dl1.example.com/a", ""},
        {"http://[::1/a", ""},
    };
    for (const auto& url : cases)
        EXPECT_EQ(HostOfUrl(url.url), url.host) << url.url;
}

}  // namespace
}  // namespace tessal::xldl
