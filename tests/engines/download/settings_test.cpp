// The engine-wide settings the client may use: speed limit, user agent, proxy, and the
// size of a file on the server.

#include <gtest/gtest.h>

#include "tests/engines/download/engine_fixture.h"
#include "tests/support/loopback_http_server.h"

namespace tessal::xldl::test {
namespace {

using namespace std::chrono_literals;

// Settings outlive the engine; each test leaves them as it found them.
class EngineSettingsTest : public EngineTest {
protected:
    void TearDown() override {
        Library().set_speed_limit(0);
        Library().set_user_agent(u"");
        XlProxyInfo none{};
        Library().set_proxy(&none);
        EngineTest::TearDown();
    }
};

TEST_F(EngineSettingsTest, ASpeedLimitHoldsTheDownloadBackUntilLifted) {
    Library().set_speed_limit(256);  // KiB/s: the lesson would take 24 s
    XlTaskHandle task = StartTask(LessonUrl());
    PollUntilStatus(task, kXlDownloading, 10s);
    std::this_thread::sleep_for(1500ms);
    const XlTaskInfo held = Query(task);
    EXPECT_EQ(held.status, kXlDownloading);
    EXPECT_LT(held.downloaded_size, 2 * 1024 * 1024);

    Library().set_speed_limit(0);
    EXPECT_EQ(PollUntilStatus(task, kXlComplete, 15s).back(), kXlComplete);
    EXPECT_EQ(FileMd5(Saved()), lesson_md5_);
}

TEST_F(EngineSettingsTest, UserAgentAndProxyCredentialsReachTheProxy) {
    tessal::test::LoopbackHttpServer proxy;
    const std::string body(300000, 'p');
    proxy.SetDefaultReply(tessal::test::ScriptedReply::Ok(body));
    XlProxyInfo info{};
    info.type = 1;
    CopyWide("127.0.0.1", info.host);
    info.port = proxy.port();
    CopyWide("member", info.user);
    CopyWide("secret", info.password);
    ASSERT_NE(Library().set_proxy(&info), 0);
    Library().set_user_agent(u"TessalClient/1.0");

    XlTaskHandle task = StartTask("http://lessons.invalid/lessons/900/kj900-01.tessal");
    ASSERT_EQ(PollUntilStatus(task, kXlComplete, 15s).back(), kXlComplete);
    EXPECT_EQ(FileContents(Saved()), body);
    const auto requests = proxy.Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front().Target(), "http://lessons.invalid/lessons/900/kj900-01.tessal");
    EXPECT_EQ(requests.front().HeaderValue("User-Agent"), "TessalClient/1.0");
    // "member:secret" in Basic form
    EXPECT_EQ(requests.front().HeaderValue("Proxy-Authorization"), "Basic bWVtYmVyOnNlY3JldA==");
}

TEST_F(EngineSettingsTest, ProxiesTheEngineCannotUseAreRefused) {
    EXPECT_EQ(Library().set_proxy(nullptr), 0);
    XlProxyInfo socks{};
    socks.type = 2;
    CopyWide("127.0.0.1", socks.host);
    socks.port = 1080;
    EXPECT_EQ(Library().set_proxy(&socks), 0);
    XlProxyInfo no_host{};
    no_host.type = 1;
    no_host.port = 8080;
    EXPECT_EQ(Library().set_proxy(&no_host), 0);
    // A refused proxy changes nothing: downloads still go direct.
    XlTaskHandle task = StartTask(LessonUrl());
    EXPECT_EQ(PollUntilStatus(task, kXlComplete, 15s).back(), kXlComplete);
}

TEST_F(EngineSettingsTest, FileSizeOfAUrlComesFromTheServer) {
    std::int64_t size = -1;
    const std::u16string url = WideFromUtf8(LessonUrl());
    ASSERT_NE(Library().file_size_of_url(url.c_str(), &size), 0);
    EXPECT_EQ(size, static_cast<std::int64_t>(kLessonBytes));

    size = -1;
    const std::u16string missing =
        WideFromUtf8(site_->urls().HostUrl(SiteHost::kDownload1) + "/lessons/900/none.tessal");
    EXPECT_EQ(Library().file_size_of_url(missing.c_str(), &size), 0);
    EXPECT_EQ(size, -1);
    EXPECT_EQ(Library().file_size_of_url(nullptr, &size), 0);
    EXPECT_EQ(Library().file_size_of_url(url.c_str(), nullptr), 0);
}

}  // namespace
}  // namespace tessal::xldl::test
