#include "support/http_test_client.h"
#include "support/local_ports.h"
#include "support/proxy_process.h"
#include "support/workstation.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>

namespace {

// A configuration it cannot parse leaves the proxy on its defaults, with this port.
constexpr unsigned short defaultPort = 8000;

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

} // namespace

TEST(BrokenConfig, IsReportedByLineAndKeptBesideSoThatASaveCannotDestroyIt)
{
    if (acceptsConnections(defaultPort))
        GTEST_SKIP() << "port " << defaultPort << " is taken by another program";
    Workstation workstation;
    ProxyProcess proxy;
    proxy.setEnvironment(QStringLiteral("NXCSP_ROOT"), workstation.providerRoot());
    const QString config = proxy.home().filePath(QStringLiteral("config.json"));
    const QString kept = config + QStringLiteral(".broken");
    // A comma is missing on the fourth line; its column counts the Cyrillic letters before it as one each.
    const QByteArray userText =
        "{\n"
        "    \"listenPort\": 8123,\n"
        "    \"appUrl\": \"https://portal.example\",\n"
        "    \"storageDir\": \"/home/пользователь/документы\" \"crypto\": {\"keyName\": \"my-key\"}\n"
        "}\n";
    {
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(userText);
    }
    ASSERT_TRUE(proxy.start({QStringLiteral("--stderr"), QStringLiteral("-c"), config}))
        << proxy.standardError().toStdString();
    const QString errors = proxy.standardError();
    EXPECT_TRUE(errors.contains(
        QStringLiteral("ERROR: Error parsing configuration file \"%1\" at line 4, column 51: ").arg(config)))
        << errors.toStdString();
    EXPECT_TRUE(errors.contains(
        QStringLiteral("The unparsable configuration is kept as \"%1\"; starting with the built-in settings").arg(kept)))
        << errors.toStdString();
    EXPECT_EQ(fileBytes(kept), userText);

    // The settings page saves over config.json; the user's text stays in the copy.
    EXPECT_EQ(httpRequest(defaultPort, "POST", "/local/rest/v1/settings", "{}").status, 204);
    QJsonParseError parsed;
    QJsonDocument::fromJson(fileBytes(config), &parsed);
    EXPECT_EQ(parsed.error, QJsonParseError::NoError) << fileBytes(config).toStdString();
    EXPECT_EQ(fileBytes(kept), userText);

    httpRequest(defaultPort, "GET", "/quit");
    EXPECT_EQ(proxy.waitForExit(), 0);
}
