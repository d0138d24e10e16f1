#include "support/access_tokens.h"
#include "support/child_process.h"
#include "support/curl_client.h"
#include "support/file_text.h"
#include "support/local_ports.h"
#include "support/test_pki.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <signal.h>
#include <thread>

namespace {

using testsupport::fileText;

const std::string incoming = "16fd2706-8baf-433b-82eb-8c7fada847da";

// The README's demo command as a new user runs it, with the programs of this build, up to the
// text that tells what to open.
class Demo : public testing::Test
{
protected:
    void SetUp() override
    {
        const std::vector<std::string> command = {VPP_SOURCE_DIR "/scripts/demo"};
        const std::vector<std::string> environment = {"VPP_DEMO_BUILD_DIR=" VPP_BUILD_DIR,
                                                      "VPP_DEMO_DIR=" + demoDir().string(),
                                                      "VPP_DEMO_PORT=" + std::to_string(m_proxyPort)};
        m_demo = std::make_unique<testsupport::ChildProcess>(command, m_output.string(), environment);
        const QRegularExpression ready(QStringLiteral(
            R"(Open: +((http://localhost:(\d+)/)\?token=([0-9a-f]+))[\s\S]*Key PIN: +(\d+)[\s\S]*Portal: +https://localhost:(\d+))"));
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        while (!(m_printed = ready.match(QString::fromStdString(text = fileText(m_output)))).hasMatch()) {
            ASSERT_TRUE(m_demo->running()) << text;
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << text;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        EXPECT_EQ(m_printed.captured(3).toUInt(), m_proxyPort);
    }

    std::filesystem::path demoDir() const { return m_directory / "demo"; }
    std::string printed(int part) const { return m_printed.captured(part).toStdString(); }
    std::string output() const { return fileText(m_output); }

    // Stops the demo as the user does and checks that neither server is left; returns its exit status.
    std::optional<int> stopWith(int signal)
    {
        EXPECT_EQ(kill(m_demo->pid(), signal), 0);
        const std::optional<int> status = m_demo->waitForExit(std::chrono::seconds(30));
        EXPECT_TRUE(status.has_value()) << output();
        EXPECT_FALSE(acceptsConnections(m_proxyPort));
        EXPECT_FALSE(acceptsConnections(static_cast<unsigned short>(m_printed.captured(6).toUInt())));
        return status;
    }

    const unsigned short m_proxyPort = freeLocalPort();

private:
    const std::filesystem::path m_directory = testsupport::TestPki::instance().makeTemporaryDirectory("demo");
    const std::filesystem::path m_output = m_directory / "output.log";
    std::unique_ptr<testsupport::ChildProcess> m_demo;
    QRegularExpressionMatch m_printed;
};

TEST_F(Demo, PrintedUrlShowsTheSeededDocumentsAndCtrlCStopsProxyAndPortal)
{
    const std::string opening = printed(1);
    const std::string url = printed(2);
    const std::string pin = printed(5);

    // The printed address gives the browser the access token's cookie and sends it on.
    const CurlAnswer opened = runCurl({opening});
    EXPECT_EQ(opened.header("location"), "/");
    EXPECT_NE(opened.header("set-cookie").find(printed(4)), std::string::npos);
    EXPECT_EQ(runCurl({url}).status, 401);
    testsupport::rememberAccessToken(m_proxyPort, printed(4));

    EXPECT_EQ(runCurl({url}).header("location"), "/webclient/");
    EXPECT_EQ(runCurl({url + "webclient/"}).header("location"), "/local/#auth");
    EXPECT_LT(runCurl({"-X", "POST", "--data-binary", pin, url + "local/rest/v1/crypto/setkp"}).status, 300);
    const CurlAnswer page = runCurl({url + "webclient/"});
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("Signed in as"), std::string::npos) << page.body;
    // The seeded documents, by their numbers, each with the actions of its list.
    for (const char* row :
         {"data-kind=\"drafts\" data-id=\"0f8fad5b-d9cb-469f-a165-70867728950e\" data-number=\"И-2026/118\"",
          "data-kind=\"drafts\" data-id=\"7c9e6679-7425-40de-944b-e07fc1f90ae7\" data-number=\"И-2026/119\"",
          "data-kind=\"inbox\" data-id=\"16fd2706-8baf-433b-82eb-8c7fada847da\" data-number=\"Р-2026/5521\""})
        EXPECT_NE(page.body.find(row), std::string::npos) << row << "\n" << page.body;
    EXPECT_NE(output().find("What to try"), std::string::npos) << output();
    const std::string signView = "/local/rest/v1/inbox/" + incoming + "/sign";
    const std::string documentCopy = "/local/rest/v1/inbox/" + incoming + "/reassure";
    EXPECT_EQ(page.body.find(signView), std::string::npos) << "linked before the check\n" << page.body;

    // The demo trusts the seeded document's signer and has the revocation lists: receiving it
    // reports its signatures as confirmed to the portal.
    EXPECT_EQ(runCurl({url + "local/rest/v1/inbox/" + incoming}).status, 200);
    const std::filesystem::path signState =
        demoDir() / "portal-state" / "documents" / "inbox" / incoming / "signState.json";
    const auto received = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!std::filesystem::exists(signState) && std::chrono::steady_clock::now() < received)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const QJsonObject recorded = QJsonDocument::fromJson(QByteArray::fromStdString(fileText(signState))).object();
    EXPECT_EQ(recorded.value("newStateId").toInt(-1), 1) << fileText(signState);

    // The checked document links its signature view and its copy, which the proxy shows as the
    // browser asks for them: with the page's session cookie.
    const std::string checkedPage = runCurl({url + "webclient/"}).body;
    const struct
    {
        std::string link;
        std::string expected;
    } views[] = {
        {signView, "<span style=\"color: green\">ПОДТВЕРЖДЕНА</span>"},
        {documentCopy, "<td class=\"field\">Подлинность документа:</td><td>ПОДТВЕРЖДЕНА</td>"},
    };
    for (const auto& view : views) {
        EXPECT_NE(checkedPage.find("<a href=\"" + view.link + "\""), std::string::npos) << view.link << "\n"
                                                                                        << checkedPage;
        const CurlAnswer shown = runCurl({"-b", "X-Session-Id=stand-in-session", url + view.link.substr(1)});
        EXPECT_EQ(shown.status, 200) << view.link << "\n" << shown.body;
        EXPECT_EQ(shown.header("content-type"), "text/html") << view.link;
        EXPECT_NE(shown.body.find(view.expected), std::string::npos) << view.link << "\n" << shown.body;
    }

    EXPECT_EQ(stopWith(SIGINT), 130);
}

// README: "kill <pid>" stops the demo as Ctrl-C does.
TEST_F(Demo, KillStopsProxyAndPortalAsCtrlCDoes)
{
    EXPECT_EQ(stopWith(SIGTERM), 143);
    EXPECT_NE(output().find("Stopped."), std::string::npos) << output();
}

} // namespace
