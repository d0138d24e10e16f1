#include "document_exchange.h"

#include <QFile>
#include <QJsonDocument>

#include <csignal>
#include <memory>

#include <algorithm>
#include <fstream>

namespace {

using ReceiveDocument = DocumentExchange;

int newStateIdAtPortal(const std::filesystem::path& document)
{
    const std::string recorded = fileText(document / "signState.json");
    // Gives -1 when the field is missing. The tests below expect 1 after valid signatures of a
    // trusted agent and 2 otherwise.
    return QJsonDocument::fromJson(QByteArray::fromStdString(recorded)).object().value("newStateId").toInt(-1);
}

long storageDownloads(const testsupport::StandInPortalProcess& portal)
{
    const std::vector<std::string> log = portal.requestLog();
    // Counts portal requests for inbox storage, so a second receive can be shown to download
    // nothing.
    return std::count_if(log.begin(), log.end(),
                         [](const std::string& line) { return line.find("/storage/inbox/") != std::string::npos; });
}

} // namespace

TEST_F(ReceiveDocument, ValidSignaturesOfATrustedAgentAreConfirmedAndTheDocumentIsFetchedOnce)
{
    // Makes the signer trusted before the receive starts.
    trustAgent();
    const CurlAnswer started = call("GET", std::string("inbox/") + incoming);
    ASSERT_EQ(started.status, 200) << started.body;
    // 36 characters is the length of a hyphenated textual UUID, the process id.
    EXPECT_EQ(started.body.size(), 36u) << started.body;

    const QJsonObject status = finishedProcessOf(incoming);
    EXPECT_EQ(status.value("processId").toString().toStdString(), started.body);
    // In these tests, state 3 is a finished receive and 2 a failed one.
    EXPECT_EQ(status.value("state").toInt(), 3) << status.value("errorMsg").toString().toStdString();
    EXPECT_EQ(status.value("stage").toString(), QStringLiteral("Document received"));
    EXPECT_EQ(status.value("desc").toString().toStdString(), std::string("Receive document # ") + incoming);
    EXPECT_EQ(status.value("docNum").toString(), QStringLiteral("Р-2026/5521"));
    EXPECT_EQ(newStateIdAtPortal(portalDocument("inbox", incoming)), 1);
    // Each part and its signature are kept in the local inbox store.
    for (const char* part : {".0", ".0.sign", ".1", ".1.sign", ".2", ".2.sign"})
        EXPECT_TRUE(std::filesystem::exists(localStore("inbox") / (std::string(incoming) + part))) << part;
    const long downloads = storageDownloads(portal);

    // A complete local copy is checked again without another download.
    ASSERT_EQ(call("POST", "processes/clear").status, 204);
    ASSERT_EQ(call("GET", std::string("inbox/") + incoming).status, 200);
    EXPECT_EQ(finishedProcessOf(incoming).value("state").toInt(), 3);
    EXPECT_EQ(storageDownloads(portal), downloads);
}

TEST_F(ReceiveDocument, AnUntrustedSignerIsReportedAsNotConfirmed)
{
    // Without trustAgent, the process still ends with state 3, but the portal is told 2.
    ASSERT_EQ(call("GET", std::string("inbox/") + incoming).status, 200);
    EXPECT_EQ(finishedProcessOf(incoming).value("state").toInt(), 3);
    EXPECT_EQ(newStateIdAtPortal(portalDocument("inbox", incoming)), 2);
}

TEST_F(ReceiveDocument, ASignatureThatDoesNotMatchItsPartIsReportedAndTheProcessStillEnds)
{
    trustAgent();
    const std::filesystem::path document = portalDocument("inbox", incoming);
    // Overwriting part 2's signature with part 1's gives a well-formed signature of other data.
    std::filesystem::copy_file(document / "1.sign", document / "2.sign",
                               std::filesystem::copy_options::overwrite_existing);

    ASSERT_EQ(call("GET", std::string("inbox/") + incoming).status, 200);
    EXPECT_EQ(finishedProcessOf(incoming).value("state").toInt(), 3);
    EXPECT_EQ(newStateIdAtPortal(document), 2);
}

TEST_F(ReceiveDocument, AnUnknownDocumentFailsWhileReceiving)
{
    // A well-formed id the portal does not hold; the GET still answers 200 because the failure
    // shows only in the process.
    const std::string unknown = "11111111-2222-3333-4444-555555555555";
    ASSERT_EQ(call("GET", "inbox/" + unknown).status, 200);
    const QJsonObject status = finishedProcessOf(unknown);
    EXPECT_EQ(status.value("state").toInt(), 2);
    EXPECT_EQ(status.value("stage").toString(), QStringLiteral("Receive document from server"));
    // Nothing was read that could name the document.
    EXPECT_FALSE(status.contains("docNum"));
    // Only the status prefix of the error text is compared.
    EXPECT_EQ(status.value("errorMsg").toString().left(14), QStringLiteral("HTTP Error 404"));
}

// A portal that accepts connections and then answers nothing (stopped) must not keep a process
// running for ever: it fails once no byte has moved for networkTimeoutSeconds.
TEST_F(ReceiveDocument, AHungPortalFailsTheProcessAfterTheNetworkTimeout)
{
    QFile config(QString::fromStdString(proxy.configFile()));
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    QJsonObject settings = QJsonDocument::fromJson(config.readAll()).object();
    config.close();
    // A 5 s timeout is written into the proxy's config; restarting makes it read the new value,
    // and the key is unlocked again for the new process.
    settings.insert("networkTimeoutSeconds", 5);
    ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
    config.write(QJsonDocument(settings).toJson());
    config.close();
    ASSERT_TRUE(proxy.restart());
    proxy.unlockKey(Workstation::pin);

    const pid_t portalPid = portal.process().pid();
    // SIGSTOP freezes the portal: connections can still be accepted by the kernel, but nothing is
    // read or answered.
    ASSERT_EQ(::kill(portalPid, SIGSTOP), 0);
    // The deleter sends SIGCONT when the test leaves this scope, even through a failed ASSERT, so
    // the portal is not left stopped.
    const std::unique_ptr<const pid_t, void (*)(const pid_t*)> resume(&portalPid,
                                                                      [](const pid_t* pid) { ::kill(*pid, SIGCONT); });
    ASSERT_EQ(call("GET", std::string("inbox/") + incoming).status, 200);
    const QJsonObject status = finishedProcessOf(incoming);
    EXPECT_EQ(status.value("state").toInt(), 2);
    // Nothing but the time-out: the handshake it cut short is no connection the server closed.
    EXPECT_EQ(status.value("errorMsg").toString(),
              QStringLiteral("Портал не отвечает: %1").arg(QString::fromStdString(portal.url(""))));

    // A page of the portal ends as well, with the proxy's own page.
    const CurlAnswer page = runCurl({"-H", "Accept: text/html", proxy.url("/webclient/page")});
    EXPECT_EQ(page.status, 502);
    EXPECT_NE(page.body.find("Портал не отвечает"), std::string::npos) << page.body;
}

TEST_F(ReceiveDocument, AttachmentsAreListedWithoutTheBodyAndDownloadUnderTheirNames)
{
    const CurlAnswer listed = call("GET", std::string("inbox/") + incoming + "/attachments");
    ASSERT_EQ(listed.status, 200) << listed.body;
    const QJsonArray attachments = QJsonDocument::fromJson(QByteArray::fromStdString(listed.body)).array();
    ASSERT_EQ(attachments.size(), 1);
    // Only part 2 is listed, and its index is the part number.
    const QJsonObject second = attachments.at(0).toObject();
    EXPECT_EQ(second.value("index").toInt(), 2);
    EXPECT_EQ(second.value("description").toString(), QStringLiteral("register.bin - Выписка из реестра"));
    EXPECT_FALSE(second.value("type").toString().isEmpty());
    // toBool(true) makes a missing field fail.
    EXPECT_EQ(second.value("scan").toBool(true), false);

    const CurlAnswer file = call("GET", std::string("inbox/") + incoming + "/attachments/2");
    ASSERT_EQ(file.status, 200);
    EXPECT_EQ(file.body, fileText(portalDocument("inbox", incoming) / "2"));
    EXPECT_EQ(file.header("content-type"), "application/octet-stream");
    EXPECT_EQ(file.header("content-disposition"), "inline; filename=\"register.bin\"");

    // Parts 0 and 1 and a part 3 that does not exist all give 404, while an id the portal does not
    // hold gives 400.
    for (const char* number : {"0", "1", "3"})
        EXPECT_EQ(call("GET", std::string("inbox/") + incoming + "/attachments/" + number).status, 404) << number;
    EXPECT_EQ(call("GET", "inbox/00000000-0000-0000-0000-000000000000/attachments/2").status, 400);

    // The report is part 2, under the type of the second attachment record.
    const CurlAnswer report = call("GET", std::string("inbox/") + incoming + "/viewReport");
    ASSERT_EQ(report.status, 200);
    // The same bytes as attachment 2, but named after the report's record.
    EXPECT_EQ(report.body, file.body);
    EXPECT_EQ(report.header("content-type"), "application/octet-stream");
    EXPECT_EQ(report.header("content-disposition"), "inline; filename=\"report.docx\"");
}
