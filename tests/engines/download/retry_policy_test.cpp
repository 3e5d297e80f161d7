// Which failures the engine tries again, how long it waits between tries, and when it
// gives up; and the host a name lookup asks about.

#include "engines/download/retry_policy.h"

#include <gtest/gtest.h>
#include <netdb.h>

#include "engines/download/control_file.h"
#include "engines/download/failure_check.h"

namespace tessal::xldl {
namespace {

using namespace std::chrono_literals;

TEST(RetryPolicy, OnlyFailuresTimeMayCureAreTriedAgain) {
    const struct {
        int aria2_code;
        FailureKind kind;
    } cases[] = {
        {1, FailureKind::kTransient},   {2, FailureKind::kTransient},
        {5, FailureKind::kTransient},   {6, FailureKind::kTransient},
        {29, FailureKind::kTransient},  {3, FailureKind::kPermanent},
        {9, FailureKind::kPermanent},   {17, FailureKind::kPermanent},
        {24, FailureKind::kPermanent},  {13, FailureKind::kPermanent},
        {19, FailureKind::kNameLookup}, {22, FailureKind::kHttpStatus},
    };
    for (const auto& failure : cases)
        EXPECT_EQ(ClassifyFailure(failure.aria2_code), failure.kind) << failure.aria2_code;
}

TEST(RetryPolicy, OnlyANameTheResolverDeniesEndsTheTask) {
    EXPECT_EQ(VerdictOfLookup(EAI_NONAME), CheckVerdict::kIncurable);
    EXPECT_EQ(VerdictOfLookup(EAI_NODATA), CheckVerdict::kIncurable);
    // During an outage the resolver cannot be reached: that is no verdict on the name.
    EXPECT_EQ(VerdictOfLookup(EAI_AGAIN), CheckVerdict::kCurable);
    EXPECT_EQ(VerdictOfLookup(EAI_FAIL), CheckVerdict::kCurable);
    EXPECT_EQ(VerdictOfLookup(EAI_SYSTEM), CheckVerdict::kCurable);
    EXPECT_EQ(VerdictOfLookup(0), CheckVerdict::kCurable);
}

TEST(RetryPolicy, TheServersAnswerNowDecidesAnotherStatus) {
    const struct {
        long status;
        CheckVerdict verdict;
    } cases[] = {
        {403, CheckVerdict::kIncurable}, {410, CheckVerdict::kIncurable},
        {400, CheckVerdict::kIncurable}, {408, CheckVerdict::kCurable},
        {429, CheckVerdict::kCurable},   {500, CheckVerdict::kCurable},
        {504, CheckVerdict::kCurable},   {0, CheckVerdict::kCurable},
        {302, CheckVerdict::kCurable},   {206, CheckVerdict::kStartOver},
        {200, CheckVerdict::kStartOver},
    };
    for (const auto& answer : cases)
        EXPECT_EQ(VerdictOfStatus(answer.status), answer.verdict) << answer.status;
}

// Control file bytes as libaria2 writes them: version 1, no info hash, pieces of 1 MiB.
std::string ControlFileBytes(std::uint64_t total, std::string bitfield,
                             std::vector<std::pair<std::uint32_t, std::string>> in_flight) {
    std::string bytes;
    const auto put = [&](std::uint64_t value, int width) {
        for (int shift = (width - 1) * 8; shift >= 0; shift -= 8)
            bytes += static_cast<char>(value >> shift & 0xff);
    };
    put(1, 2);
    put(0, 4);
    put(0, 4);
    put(1024 * 1024, 4);
    put(total, 8);
    put(0, 8);
    put(bitfield.size(), 4);
    bytes += bitfield;
    put(in_flight.size(), 4);
    for (const auto& [index, blocks] : in_flight) {
        put(index, 4);
        put(1024 * 1024, 4);
        put(blocks.size(), 4);
        bytes += blocks;
    }
    return bytes;
}

TEST(ControlFile, SaysHowMuchOfThePartialFileMustBeThere) {
    const std::int64_t total = 5 * 1024 * 1024 + 100;
    // Pieces 0 and 2 done; piece 3 has its first three 16 KiB blocks.
    const auto facts = ParseControlFile(ControlFileBytes(total, "\xa0", {{3, "\xe0\0"}}));
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->total_bytes, total);
    EXPECT_EQ(facts->needed_bytes, 3 * 1024 * 1024 + 3 * 16384);
    // The last piece done ends at the lesson's end, not at a whole piece.
    EXPECT_EQ(ParseControlFile(ControlFileBytes(total, "\x04", {}))->needed_bytes, total);
    EXPECT_EQ(ParseControlFile(ControlFileBytes(total, "\0", {}))->needed_bytes, 0);
}

TEST(ControlFile, BytesThatDoNotParseSayNothing) {
    const std::string whole = ControlFileBytes(4 * 1024 * 1024, "\xf0", {{1, "\xff"}});
    for (std::size_t cut = 0; cut < whole.size(); ++cut)
        EXPECT_FALSE(ParseControlFile(whole.substr(0, cut))) << "cut at " << cut;
    std::string version_0 = whole;
    version_0[1] = 0;
    EXPECT_FALSE(ParseControlFile(version_0));
    std::string huge_bitfield = whole;
    huge_bitfield[30] = '\x7f';  // bitfield length past the end
    EXPECT_FALSE(ParseControlFile(huge_bitfield));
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
