#include "support/curl_client.h"
#include "support/local_ports.h"
#include "support/proxy_under_test.h"
#include "support/stand_in_portal_process.h"
#include "support/test_pki.h"
#include "support/workstation.h"

#include "tools/stand-in-portal/pseudo_random_bytes.h"

#include <Poco/String.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <numeric>

namespace {

// Sizes of the big transfers. The sanitized build runs the GOST cipher of every byte under
// instrumentation, so it moves less; the plain build and the benchmark move the full sizes.
#ifdef VPP_SANITIZED_BUILD
constexpr std::uint64_t uploadSize = 50ull << 20;
// 100ull << 20 is a 100 MiB download; 160 << 10 KiB is a 160 MiB peak bound.
constexpr std::uint64_t downloadSize = 100ull << 20;
constexpr long peakMemoryBoundKib = 160 << 10;
#else
constexpr std::uint64_t uploadSize = 50ull << 20;
// 500 MiB downloaded, ten times the 50 MiB upload, against an 80 MiB (80 << 10 KiB) bound on the
// proxy's peak.
constexpr std::uint64_t downloadSize = 500ull << 20;
constexpr long peakMemoryBoundKib = 80 << 10;
#endif

// The proxy's environment. Freed memory that AddressSanitizer keeps in quarantine (256 MiB by
// default) would hide whether the proxy's own memory stays flat, so the sanitized proxy keeps less.
std::vector<std::string> proxyEnvironment(const Workstation& workstation)
{
    // Starts from the single entry the workstation gives for the proxy's environment.
    std::vector<std::string> environment = {workstation.environment()};
#ifdef VPP_SANITIZED_BUILD
    const char* options = std::getenv("ASAN_OPTIONS");
    // Appends to any ASAN_OPTIONS the run already has, so only the quarantine size changes; when
    // it is unset, the value starts with a colon.
    environment.push_back(std::string("ASAN_OPTIONS=") + (options ? options : "") + ":quarantine_size_mb=8");
#endif
    return environment;
}

QJsonObject jsonOf(const CurlAnswer& answer)
{
    // A body that is not a JSON object gives an empty object, so later field checks fail instead
    // of throwing.
    return QJsonDocument::fromJson(QByteArray::fromStdString(answer.body)).object();
}

QString headerOf(const QJsonObject& echo, const QString& name)
{
    // The echo lists headers as [name, value] pairs. Names are compared case-insensitively, and an
    // absent header yields an empty string.
    for (const QJsonValue& header : echo["headers"].toArray()) {
        if (header.toArray()[0].toString().compare(name, Qt::CaseInsensitive) == 0)
            return header.toArray()[1].toString();
    }
    return QString();
}

class TlsForwarding : public testing::Test
{
protected:
    // Members initialize in declaration order, so the portal is running before the proxy is given
    // its URL, and the workstation exists before its environment is passed on.
    std::filesystem::path directory = testsupport::TestPki::instance().makeTemporaryDirectory("forwarding");
    Workstation workstation{Workstation::UserKeyAndRoots};
    // The portal requires client authentication, so a request reaches it only with the
    // workstation's certificate.
    testsupport::StandInPortalProcess portal{{"--client-auth", "require"}};
    ProxyUnderTest proxy{directory, portal.url(""), Workstation::keyName, proxyEnvironment(workstation)};

    std::string portalAuthority() const { return "localhost:" + std::to_string(portal.port()); }

    void unlockKey()
    {
        // Posts the workstation's PIN to the proxy's local key endpoint.
        const CurlAnswer answer =
            runCurl({"-X", "POST", "--data-binary", Workstation::pin, proxy.url("/local/rest/v1/crypto/setkp")});
        ASSERT_EQ(answer.exitStatus, 0) << answer.errors;
        ASSERT_LT(answer.status, 300) << answer.body;
    }
};

TEST_F(TlsForwarding, PortalAsksForTheCertificateBeforeAndGetsItAfterTheKeyIsUnlocked)
{
    // Before unlocking, a portal page is answered with an empty redirect to the proxy's local
    // sign-in page, and the proxy logs at INFO that client auth was needed.
    const CurlAnswer locked = runCurl({proxy.url("/webclient/")});
    EXPECT_EQ(locked.exitStatus, 0) << locked.errors;
    EXPECT_EQ(locked.status, 302);
    EXPECT_EQ(locked.header("location"), "/local/#auth");
    EXPECT_EQ(locked.bodySize, 0u);
    const std::vector<std::string> infos = proxy.records("INFO");
    EXPECT_TRUE(std::any_of(infos.begin(), infos.end(), [](const std::string& record) {
        return record.find("Client auth needed") != std::string::npos;
    })) << proxy.log();

    unlockKey();
    // After unlocking, the same page comes from the portal, which names the certificate's holder.
    const CurlAnswer unlocked = runCurl({proxy.url("/webclient/")});
    EXPECT_EQ(unlocked.status, 200);
    EXPECT_NE(unlocked.body.find("Signed in as"), std::string::npos) << unlocked.body;
    EXPECT_NE(unlocked.body.find("Иванов Иван Иванович"), std::string::npos) << unlocked.body;
}

TEST_F(TlsForwarding, RequestArrivesWithHostRewrittenAndTargetUnchanged)
{
    unlockKey();
    // The query mixes percent-escapes, an escaped UTF-8 character and a plus sign, so any decoding
    // or re-encoding by the proxy would change the echoed target.
    const std::string target = "/test/echo?a=1&b=%2F%20x&c=%D0%B6&d=a+b";
    const CurlAnswer answer = runCurl({"-H", "Cookie: JSESSIONID=abc", "-H", "X-Session-Id: s-1", proxy.url(target)});
    ASSERT_EQ(answer.status, 200) << answer.body;
    const QJsonObject echo = jsonOf(answer);
    EXPECT_EQ(echo["target"].toString().toStdString(), target);
    // Host must name the portal, not the proxy, while the cookie and session headers pass
    // unchanged. A non-empty clientSubject shows the workstation's certificate was presented.
    EXPECT_EQ(headerOf(echo, "Host").toStdString(), portalAuthority());
    EXPECT_EQ(headerOf(echo, "Cookie"), QStringLiteral("JSESSIONID=abc"));
    EXPECT_EQ(headerOf(echo, "X-Session-Id"), QStringLiteral("s-1"));
    EXPECT_FALSE(echo["clientSubject"].toString().isEmpty());

    // A POST with an explicit zero Content-Length must arrive with an empty body; toInt(-1) makes
    // a missing field fail.
    const CurlAnswer empty = runCurl({"-X", "POST", "-H", "Content-Length: 0", proxy.url("/test/echo")});
    EXPECT_EQ(jsonOf(empty)["bodyLength"].toInt(-1), 0);
}

TEST_F(TlsForwarding, RedirectsIntoThePortalComeBackOnTheProxy)
{
    unlockKey();
    // A portal redirect to its own page comes back pointing at the proxy, while one to another
    // host passes unchanged.
    const CurlAnswer self = runCurl({proxy.url("/test/redirect?to=self")});
    EXPECT_EQ(self.status, 302);
    EXPECT_EQ(self.header("location"), proxy.url("/webclient/"));

    const CurlAnswer elsewhere = runCurl({proxy.url("/test/redirect?to=elsewhere")});
    EXPECT_EQ(elsewhere.status, 302);
    EXPECT_EQ(elsewhere.header("location"), "http://example.invalid/x");
}

TEST_F(TlsForwarding, ChunkedRequestBodyIsChunkedAgainAndHeadIsAnswered)
{
    unlockKey();
    const std::filesystem::path upload = directory / "chunked.bin";
    // 300000 bytes of the same pseudo-random stream that testBytesSha256 hashes, so the portal's
    // digest can be checked without keeping the data.
    const std::uint64_t size = 300000;
    {
        std::ofstream file(upload, std::ios::binary);
        standin::PseudoRandomBytes().generate(size, [&file](const char* data, std::size_t count) {
            file.write(data, static_cast<std::streamsize>(count));
        });
    }
    const CurlAnswer posted = runCurl(
        {"-H", "Transfer-Encoding: chunked", "--data-binary", "@" + upload.string(), proxy.url("/test/upload")});
    ASSERT_EQ(posted.status, 200) << posted.body;
    EXPECT_EQ(jsonOf(posted)["bodySha256"].toString().toStdString(), testBytesSha256(size));

    // The HEAD answer carries a Content-Length but no body; the time limit catches a proxy that
    // waits for body bytes that never come.
    const CurlAnswer head = runCurl({"-I", proxy.url("/test/echo")});
    EXPECT_EQ(head.exitStatus, 0) << head.errors;
    EXPECT_EQ(head.status, 200);
    EXPECT_FALSE(head.header("content-length").empty());
    EXPECT_LT(head.seconds, 10.0);
}

TEST_F(TlsForwarding, LargeBodiesPassIntactWithFlatMemory)
{
    unlockKey();
    const std::filesystem::path upload = directory / "upload.bin";
    {
        std::ofstream file(upload, std::ios::binary);
        standin::PseudoRandomBytes bytes;
        // Written piece by piece through the generator's callback, so the 50 MiB is never held in
        // the test's memory.
        bytes.generate(uploadSize, [&file](const char* data, std::size_t size) {
            file.write(data, static_cast<std::streamsize>(size));
        });
    }
    const CurlAnswer posted = runCurl({"--data-binary", "@" + upload.string(), "-H",
                                       "Content-Type: application/octet-stream", proxy.url("/test/upload")});
    ASSERT_EQ(posted.status, 200) << posted.errors;
    const QJsonObject digest = jsonOf(posted);
    // bodyLength arrives as a JSON number read as a double; 50 MiB is exact in a double.
    EXPECT_EQ(static_cast<std::uint64_t>(digest["bodyLength"].toDouble()), uploadSize);
    EXPECT_EQ(digest["bodySha256"].toString().toStdString(), testBytesSha256(uploadSize));
    std::filesystem::remove(upload);

    // Each download runs once with a plain length and once with chunked=1, checking size and
    // digest both times.
    for (const char* chunked : {"", "&chunked=1"}) {
        const CurlAnswer download =
            runCurl({proxy.url("/test/download?size=" + std::to_string(downloadSize) + chunked)});
        EXPECT_EQ(download.exitStatus, 0) << download.errors;
        EXPECT_EQ(download.bodySize, downloadSize) << chunked;
        EXPECT_EQ(download.bodySha256, testBytesSha256(downloadSize)) << chunked;
        // Speed is bytes / seconds / 2^20: 500 MiB in 5 s prints 100.
        std::cout << "download" << chunked << ": " << downloadSize / download.seconds / (1 << 20) << " MiB/s\n";
    }
    // VmHWM is the proxy's peak resident size in KiB; staying under the bound after these
    // transfers shows the bodies were streamed, not held whole.
    const long peak = proxy.peakMemoryKib();
    std::cout << "proxy peak memory (VmHWM): " << peak / 1024 << " MiB\n";
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, peakMemoryBoundKib);
}

TEST_F(TlsForwarding, ChunkedAnswersPassIntactAndEndWithoutDelay)
{
    unlockKey();
    // Sizes sit one below, at and one above 4096 and 16384, plus several small and a few large
    // chunks.
    const std::vector<std::uint64_t> sizes = {1, 2, 3, 5, 16, 255, 4096, 4097, 16383, 16384, 16385, 65536, 1 << 20};
    std::string list;
    for (const std::uint64_t size : sizes)
        list += (list.empty() ? "" : ",") + std::to_string(size);
    // The sum is 1171739 bytes, the length the whole chunked body must have.
    const std::uint64_t total = std::accumulate(sizes.begin(), sizes.end(), std::uint64_t(0));

    // The trailer's fields are dropped; the body before them arrives whole.
    for (const char* options : {"", "&split=1", "&trailer=1", "&split=1&trailer=1"}) {
        const CurlAnswer answer = runCurl({proxy.url("/test/chunks?sizes=" + list + options)});
        EXPECT_EQ(answer.exitStatus, 0) << answer.errors;
        EXPECT_EQ(answer.header("transfer-encoding"), "chunked");
        EXPECT_EQ(answer.bodySize, total) << options;
        EXPECT_EQ(answer.bodySha256, testBytesSha256(total)) << options;
        EXPECT_LT(answer.seconds, 10.0) << options; // the portal's idle time-out is 30 s
    }
    // A clean run leaves no WARN record in the proxy's log.
    EXPECT_TRUE(proxy.records("WARN").empty()) << proxy.log();
}

TEST(TlsForwardingFailure, UnreachablePortalIsAPageOrATextNamingTheCause)
{
    const std::filesystem::path directory = testsupport::TestPki::instance().makeTemporaryDirectory("unreachable");
    // A port nobody listens on, so the proxy's connection to the portal is refused.
    const unsigned short closedPort = freeLocalPort();
    Workstation workstation(Workstation::UserKeyAndRoots);
    ProxyUnderTest proxy(directory, "https://localhost:" + std::to_string(closedPort), Workstation::keyName,
                         {workstation.environment()});
    // A program gets the cause as text, a browser's page a page that says it in Russian.
    const CurlAnswer answer = runCurl({proxy.url("/webclient/page?x=1")});
    // A plain request gets 502 and one line naming the portal's URL and the cause.
    EXPECT_EQ(answer.status, 502);
    EXPECT_EQ(answer.body, "Портал https://localhost:" + std::to_string(closedPort) + " недоступен: соединение отклонено (Connection refused)\n");
    // An Accept header that lists HTML turns the same failure into an HTML page with a retry link
    // to the same target and a link to the settings.
    const CurlAnswer page = runCurl({"-H", "Accept: text/html,application/xhtml+xml", proxy.url("/webclient/page?x=1")});
    EXPECT_EQ(page.status, 502);
    EXPECT_EQ(page.header("content-type"), "text/html; charset=utf-8");
    for (const char* text : {"Портал недоступен", "соединение отклонено", "Повторить", "Открыть настройки",
                             "href=\"/webclient/page?x=1\"", "href=\"/local/#settings\""})
        EXPECT_NE(page.body.find(text), std::string::npos) << text << "\n" << page.body;
    // Two failed requests give two WARN records, and the first names the requested target.
    EXPECT_EQ(proxy.records("WARN").size(), 2U) << proxy.log();
    EXPECT_TRUE(proxy.records("WARN")[0].find("/webclient/page?x=1") != std::string::npos) << proxy.log();
}

} // namespace
