/*
 * Runs the proxy as a separate process and tests its REST endpoints over HTTP, checking status
 * codes, bodies, headers, the saved configuration file and the proxy's standard error. Each test
 * uses the RestEndpoints fixture. A Workstation provides key containers and certificate stores,
 * and startProxy writes a configuration for a free local port and launches the process. TearDown
 * asks a proxy that is still running to quit through /quit and expects exit code 0. Helpers build
 * paths under /local/rest/v1/, parse JSON answers, create sample files and PKCS#7 bundles in a
 * temporary directory, and upload files to get temporary ids. Tests that inspect standard error
 * quit the proxy themselves first, so the whole log can be read.
 */
#include "support/file_size_limit.h"
#include "support/http_test_client.h"
#include "support/local_ports.h"
#include "support/pkcs12_export.h"
#include "support/proxy_process.h"
#include "support/workstation.h"

#include "tessel/filefuncs.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <filesystem>
#include <fstream>
#include <vector>

namespace {

// Returns the top-level array when the body is a JSON array, otherwise the object. A body that is
// not JSON gives a null document, whose object() is empty, so a lookup of any field then yields an
// undefined value and an empty string.
QJsonValue jsonOf(const HttpAnswer& answer)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(answer.body));
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

// Only a diagnostic printed next to failing expectations: the value is serialised as compact JSON,
// and a value that is not an object prints as an empty object.
std::string text(const QJsonValue& value)
{
    return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact)).toStdString();
}

// The three headers that forbid caching. Ping and settings answers must carry them, and the
// storage test checks that uploads do not.
void expectNoCache(const HttpAnswer& answer)
{
    EXPECT_EQ(answer.header("Pragma"), "no-cache");
    EXPECT_EQ(answer.header("Cache-Control"), "no-cache, no-store, must-revalidate");
    EXPECT_EQ(answer.header("Expires"), "0");
}

// The proxy against a provider root of its own; the configuration file starts absent.
class RestEndpoints : public ::testing::Test
{
protected:
    // Supplies the provider root handed to the proxy through the environment, plus the containers
    // and stores the tests fill before starting it.
    Workstation workstation;
    ProxyProcess proxy;
    // Chosen once when the fixture is built. The configuration written by startProxy, every
    // request and the /quit call in TearDown all use this port.
    unsigned short port = freeLocalPort();
    // Empty until startProxy runs. Tests read this file back to compare what the proxy saved.
    QString configFile;
    // Holds every generated sample, bundle and PKCS#12 file of one test, and is removed with the
    // fixture.
    QTemporaryDir samples;

    // Small files of each kind the storage tells apart.
    std::string sample(const QString& name)
    {
        // An existing file is returned at once, so each name is generated only once per test and
        // later calls with the same name get the same file.
        const QString path = samples.filePath(name);
        if (QFile::exists(path))
            return path.toStdString();
        // A .zip name becomes an archive holding inner.pdf, which is made first through the
        // recursive call.
        if (name.endsWith(QLatin1String(".zip"))) {
            tessel::utils::zip(QFileInfo(path),
                               {QFileInfo(QString::fromStdString(sample(QStringLiteral("inner.pdf"))))}, {});
            return path.toStdString();
        }
        // The open is not checked; any name that is neither .zip nor .pdf gets the PNG branch
        // below.
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        // The PDF body is only a header and an end marker. Other names get the PNG signature
        // followed by 32 zero bytes, so the proxy must tell the kinds apart by content.
        if (name.endsWith(QLatin1String(".pdf")))
            file.write("%PDF-1.4\n%sample document\n%%EOF\n");
        else
            file.write(QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(32, '\0'));
        return path.toStdString();
    }

    // Any extra configuration text is passed to writeConfig along with the port.
    void startProxy(const QString& extraConfig = QString())
    {
        configFile = proxy.writeConfig(port, extraConfig);
        // Set before start, because the process reads its environment when it is launched.
        proxy.setEnvironment(QStringLiteral("NXCSP_ROOT"), workstation.providerRoot());
        // ASSERT inside a void helper returns only from this helper, so a test whose proxy failed
        // to start still goes on to its next statement. The proxy's stderr is printed to show why
        // it failed.
        ASSERT_TRUE(proxy.start({QStringLiteral("--stderr"), QStringLiteral("-c"), configFile}))
            << proxy.standardError().toStdString();
    }

    // Tests that already sent /quit and waited for the exit leave no running process, so this
    // block is skipped for them.
    void TearDown() override
    {
        if (proxy.process().state() == QProcess::Running) {
            // The answer is ignored; only the exit code that follows is checked.
            httpRequest(port, "GET", "/quit");
            EXPECT_EQ(proxy.waitForExit(), 0);
        }
    }

    // Every endpoint helper prefixes the REST root, so tests pass paths such as "settings" or
    // "crypto/keys".
    HttpAnswer get(const std::string& path) { return httpRequest(port, "GET", "/local/rest/v1/" + path); }
    HttpAnswer post(const std::string& path, const std::string& body)
    {
        return httpRequest(port, "POST", "/local/rest/v1/" + path, body);
    }
    // The object is serialised with QJsonDocument's default indented format and sent through the
    // string overload.
    HttpAnswer post(const std::string& path, const QJsonObject& body)
    {
        return post(path, QJsonDocument(body).toJson().toStdString());
    }

    // The container gets the user's key, certificate and PIN. The root and intermediate go into
    // the ROOT store so that chains for that user can be built.
    void importUser(const QString& name = QStringLiteral("demo"), const QString& pin = QStringLiteral("1234"))
    {
        workstation.importContainer(name, Workstation::pki(QStringLiteral("user.key.pem")),
                                    Workstation::pki(QStringLiteral("user.pem")), pin);
        workstation.addToStore(QStringLiteral("ROOT"),
                               {Workstation::pki(QStringLiteral("root.pem")),
                                Workstation::pki(QStringLiteral("intermediate.pem"))});
    }

    // A certificates-only PKCS#7 of a PEM certificate, as a user would import it; copies of it
    // make a bundle of that many.
    std::string pkcs7Of(const QString& pkiFile, int copies = 1)
    {
        // The copy count is part of both file names, so bundles of 100 and 101 copies of the same
        // certificate do not overwrite each other.
        const QString path = samples.filePath(pkiFile + QStringLiteral(".%1.p7b").arg(copies));
        const QString bundle = samples.filePath(pkiFile + QStringLiteral(".%1.pem").arg(copies));
        QFile source(Workstation::pki(pkiFile));
        EXPECT_TRUE(source.open(QIODevice::ReadOnly));
        QFile target(bundle);
        EXPECT_TRUE(target.open(QIODevice::WriteOnly));
        // The PEM text is repeated copies times, e.g. copies = 101 gives one file holding the same
        // certificate 101 times.
        target.write(source.readAll().repeated(copies));
        target.close();
        QProcess openssl;
        // openssl crl2pkcs7 with -nocrl wraps every certificate of the PEM file into a
        // certificates-only PKCS#7, written as DER. This needs openssl on the PATH.
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("crl2pkcs7"), QStringLiteral("-nocrl"), QStringLiteral("-certfile"), bundle,
                       QStringLiteral("-outform"), QStringLiteral("DER"), QStringLiteral("-out"), path});
        // waitForFinished uses Qt's default timeout. A nonzero exit prints openssl's stderr, but
        // the path is returned either way.
        EXPECT_TRUE(openssl.waitForFinished() && openssl.exitCode() == 0)
            << openssl.readAllStandardError().toStdString();
        return path.toStdString();
    }

    // The temporary id of an uploaded file.
    std::string upload(const QString& pkiFile, const std::string& type = "certificate")
    {
        // Uploads a file from the workstation's PKI directory and returns its id.
        return uploadPath(Workstation::pki(pkiFile).toStdString(), type);
    }

    std::string uploadPath(const std::string& path, const std::string& type = "certificate")
    {
        // The type query parameter chooses the storage kind. The answer is a JSON array with one
        // id per uploaded file, and this helper reads the first one.
        const HttpAnswer answer = httpUpload(port, "/local/rest/v1/storage?type=" + type, {path});
        EXPECT_EQ(answer.status, 200) << answer.body;
        return jsonOf(answer).toArray().at(0).toString().toStdString();
    }
};

} // namespace

// Ping answers 204 with no-cache headers. Version answers with a bare version string but a JSON
// content type.
TEST_F(RestEndpoints, PingAndVersion)
{
    startProxy();
    const HttpAnswer ping = get("ping");
    EXPECT_EQ(ping.status, 204);
    expectNoCache(ping);
    const HttpAnswer version = get("version");
    EXPECT_EQ(version.status, 200);
    EXPECT_EQ(version.body, "1.3.1");
    EXPECT_EQ(version.header("Content-Type"), "application/json");
}

TEST_F(RestEndpoints, PostedSettingsAreAppliedAndSaved)
{
    importUser();
    startProxy();
    const HttpAnswer first = get("settings");
    EXPECT_EQ(first.status, 200);
    expectNoCache(first);
    // initial is false because writeConfig has already created the file the proxy reads.
    EXPECT_FALSE(jsonOf(first).toObject().value("initial").toBool()); // read from its file

    QJsonObject settings = jsonOf(first).toObject().value("settings").toObject();
    // A URL with a path and a trailing slash, used below to show that only scheme, host and port
    // are kept.
    settings.insert("appUrl", "https://portal.example:9443/velmar-portal/");
    settings.insert("crypto", QJsonObject{{"keyName", "demo"}});
    QElapsedTimer timer;
    timer.start();
    const HttpAnswer saved = post("settings", settings);
    EXPECT_EQ(saved.status, 204) << saved.body;
    // Applying the settings takes at least two seconds before the answer arrives; this lower bound
    // is part of what the test checks.
    EXPECT_GE(timer.elapsed(), 2000);

    const QJsonObject after = jsonOf(get("settings")).toObject();
    EXPECT_FALSE(after.value("initial").toBool());
    // The stored appUrl loses its path and trailing slash but keeps the port, both in the GET
    // answer and in the file read below.
    EXPECT_EQ(after.value("settings").toObject().value("appUrl").toString(), "https://portal.example:9443");
    QFile file(configFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject inFile = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(inFile.value("crypto").toObject().value("keyName").toString(), "demo");
    EXPECT_EQ(inFile.value("appUrl").toString(), "https://portal.example:9443");
}

// A key name with no matching container is still saved, but applying it fails with 500.
TEST_F(RestEndpoints, SettingsWithAFailingKeyAreSavedAndReported)
{
    importUser();
    startProxy();
    QJsonObject settings = jsonOf(get("settings")).toObject().value("settings").toObject();
    settings.insert("crypto", QJsonObject{{"keyName", "no such container"}});
    const HttpAnswer answer = post("settings", settings);
    EXPECT_EQ(answer.status, 500);
    // rfind with position 0 matches only at the start, so this checks that the body begins with
    // the prefix.
    EXPECT_EQ(answer.body.rfind("Failed to initialize with new settings: ", 0), 0u) << answer.body;
    QFile file(configFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(file.readAll()).object().value("crypto").toObject().value("keyName").toString(),
              "no such container");
    httpRequest(port, "GET", "/quit");
    EXPECT_EQ(proxy.waitForExit(), 0);
    // Exactly one crypto initialisation error is logged for the single failed apply; the count is
    // read after quitting, so the whole log is available.
    EXPECT_EQ(proxy.standardError().count(QStringLiteral("ERROR: Error initializing crypto library: ")), 1);
}

TEST_F(RestEndpoints, SettingsThatCannotBeSavedAreReportedAndTheFileIsKept)
{
    importUser();
    {
        // The proxy keeps the limit it starts with: its configuration cannot grow beyond it.
        const FileSizeLimit limit(64 * 1024);
        startProxy();
    }
    QFile file(configFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    QJsonObject settings = jsonOf(get("settings")).toObject().value("settings").toObject();
    settings.insert("crypto", QJsonObject{{"keyName", "demo"}});
    // A 100 KiB storageDir pushes the serialised configuration past the proxy's 64 KiB file-size
    // limit.
    settings.insert("storageDir", QString(100 * 1024, QLatin1Char('s')));
    const HttpAnswer answer = post("settings", settings);
    EXPECT_EQ(answer.status, 500);
    EXPECT_EQ(answer.body, "File too large");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The failed write leaves the old content byte for byte.
    EXPECT_EQ(file.readAll(), before);
    // No other file whose name starts with config.json is left in the proxy's home next to the
    // original.
    EXPECT_EQ(proxy.home().entryList({QStringLiteral("config.json*")}, QDir::Files), QStringList{"config.json"});
}

TEST_F(RestEndpoints, SettingsThatWouldNotBeStoredAsSentAreRefusedAndNothingIsSaved)
{
    startProxy();
    // The path of an existing regular file, used as a storageDir that must be refused.
    const QString aFile = proxy.home().filePath(QStringLiteral("config.json"));
    struct Case
    {
        const char* key;
        QJsonValue value;
        const char* field;
    };
    // Each case gives the key to overwrite, the bad value and the field the error must name.
    // Crypto errors name crypto.keyName; the last case sends a key that differs from appUrl only
    // in case and must be refused under its own name.
    const std::vector<Case> cases{
        {"appUrl", QStringLiteral("https://localhost:33307 /path with space"), "appUrl"},
        {"appUrl", QStringLiteral("portal.example"), "appUrl"},
        {"appUrl", QStringLiteral("ftp://portal.example"), "appUrl"},
        {"appUrl", QStringLiteral("https://portal.example/a?b=c"), "appUrl"},
        {"appUrl", 8443, "appUrl"},
        {"listenPort", 0, "listenPort"},
        {"listenPort", 65536, "listenPort"},
        {"listenPort", 8000.5, "listenPort"},
        {"listenPort", QStringLiteral("8000"), "listenPort"},
        {"listenInterface", QStringLiteral(""), "listenInterface"},
        {"listenInterface", QStringLiteral("no-such-host.invalid"), "listenInterface"},
        {"listenInterface", QStringLiteral("127.0.0.1 "), "listenInterface"},
        {"networkTimeoutSeconds", 4, "networkTimeoutSeconds"},
        {"networkTimeoutSeconds", QStringLiteral("60"), "networkTimeoutSeconds"},
        {"crypto", QStringLiteral("demo"), "crypto.keyName"},
        {"crypto", QJsonObject{{"keyName", 7}}, "crypto.keyName"},
        {"storageDir", 5, "storageDir"},
        {"storageDir", aFile, "storageDir"},
        {"appURL", QStringLiteral("https://portal.example"), "appURL"},
    };
    QFile file(configFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    // Every case starts again from these unchanged settings, so exactly one value is wrong in each
    // request.
    const QJsonObject settingsBefore = jsonOf(get("settings")).toObject().value("settings").toObject();
    for (const Case& bad : cases) {
        QJsonObject settings = settingsBefore;
        settings.insert(QLatin1String(bad.key), bad.value);
        const HttpAnswer answer = post("settings", settings);
        // The sent object is printed with each failure to show which case broke.
        const std::string sent = text(settings);
        EXPECT_EQ(answer.status, 400) << sent;
        const QJsonObject error = jsonOf(answer).toObject();
        EXPECT_EQ(error.value("error").toString(), "invalid-setting") << sent;
        EXPECT_EQ(error.value("field").toString(), QLatin1String(bad.field)) << sent;
        EXPECT_FALSE(error.value("message").toString().isEmpty()) << sent;
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file and the settings the proxy reports must stay the same after every refusal.
    EXPECT_EQ(file.readAll(), before);
    EXPECT_EQ(jsonOf(get("settings")).toObject().value("settings").toObject(), settingsBefore);

    // What the stored form only tidies is taken.
    QJsonObject tidy = settingsBefore;
    // Mixed-case host, a path and a trailing slash, plus a host name for the interface: values the
    // stored form only normalises are accepted with 204.
    tidy.insert("appUrl", "https://Portal.Example:9443/velmar-portal/");
    tidy.insert("listenInterface", "localhost");
    EXPECT_EQ(post("settings", tidy).status, 204);
}

TEST_F(RestEndpoints, OnlyAChangedKeyChoiceLocksTheKey)
{
    importUser();
    workstation.importContainer(QStringLiteral("agent"), Workstation::pki(QStringLiteral("agent.key.pem")),
                                Workstation::pki(QStringLiteral("agent.pem")), QStringLiteral("5678"));
    // The fragment starts with a comma because it is appended inside the configuration object
    // written by writeConfig.
    startProxy(QStringLiteral(R"(, "crypto": {"keyName": "demo"})"));
    const auto keyUnlocked = [&] { return jsonOf(get("settings")).toObject().value("keyUnlocked"); };
    EXPECT_EQ(keyUnlocked(), QJsonValue(false));
    // The request body is the raw PIN, not JSON.
    ASSERT_EQ(post("crypto/setkp", "1234").status, 204);
    EXPECT_EQ(keyUnlocked(), QJsonValue(true));

    QJsonObject settings = jsonOf(get("settings")).toObject().value("settings").toObject();
    settings.insert("appUrl", "https://portal.example:9443");
    ASSERT_EQ(post("settings", settings).status, 204);
    // Changing only appUrl keeps the already unlocked key unlocked.
    EXPECT_EQ(keyUnlocked(), QJsonValue(true));
    EXPECT_EQ(jsonOf(get("settings")).toObject().value("settings").toObject().value("appUrl"),
              QJsonValue("https://portal.example:9443"));

    settings.insert("crypto", QJsonObject{{"keyName", "agent"}});
    // Choosing another container relocks the key, as the next check shows.
    ASSERT_EQ(post("settings", settings).status, 204);
    EXPECT_EQ(keyUnlocked(), QJsonValue(false));
    // The new engine has the new key, and it takes that key's PIN.
    EXPECT_EQ(post("crypto/setkp", "1234").status, 403);
    EXPECT_EQ(post("crypto/setkp", "5678").status, 204);
    EXPECT_EQ(keyUnlocked(), QJsonValue(true));
}

TEST_F(RestEndpoints, KeysAndTheirCertificates)
{
    importUser(QStringLiteral("demo"));
    workstation.importContainer(QStringLiteral("agent"), Workstation::pki(QStringLiteral("agent.key.pem")),
                                Workstation::pki(QStringLiteral("agent.pem")));
    startProxy();
    const QJsonArray keys = jsonOf(get("crypto/keys")).toArray();
    // The two containers imported above are listed. Each key's id equals its name, and a second
    // listing returns the same order.
    ASSERT_EQ(keys.size(), 2);
    for (const QJsonValue& key : keys)
        EXPECT_EQ(key.toObject().value("id"), key.toObject().value("name"));
    EXPECT_EQ(jsonOf(get("crypto/keys")).toArray(), keys); // a stable order

    // The body is the bare container name.
    const HttpAnswer certificate = post("crypto/keys/certificate", std::string("demo"));
    ASSERT_EQ(certificate.status, 200) << certificate.body;
    const QJsonObject leaf = jsonOf(certificate).toObject();
    EXPECT_TRUE(leaf.value("subjectName").toString().contains(QStringLiteral("Иванов Иван Иванович"))) << text(leaf);
    EXPECT_FALSE(leaf.value("serialNumber").toString().isEmpty());
    EXPECT_FALSE(leaf.value("serialNumberHex").toString().isEmpty());
    // validTo must parse as an RFC 2822 date; the answer has no publicKeyAlgorithm field.
    EXPECT_TRUE(QDateTime::fromString(leaf.value("validTo").toString(), Qt::RFC2822Date).isValid()) << text(leaf);
    EXPECT_FALSE(leaf.contains("publicKeyAlgorithm"));
    // The engine is initialised with this key, so the chain comes along: user, issuing CA, root.
    const QJsonObject issuing = leaf.value("issuerCertificate").toObject();
    EXPECT_EQ(issuing.value("subjectName").toString(), leaf.value("issuerName").toString()) << text(leaf);
    // Two nested issuer levels: the issuing CA, whose own issuerCertificate (the root) is not
    // empty.
    EXPECT_FALSE(issuing.value("issuerCertificate").toObject().isEmpty()) << text(leaf);

    // A JSON-quoted name is taken literally, quotes included, and fails with 500 and a non-empty
    // body.
    const HttpAnswer quoted = post("crypto/keys/certificate", std::string("\"demo\""));
    EXPECT_EQ(quoted.status, 500);
    EXPECT_FALSE(quoted.body.empty());
}

TEST_F(RestEndpoints, CertificatesAreEmptyBeforeAnyKeyIsConfigured)
{
    startProxy();
    const HttpAnswer answer = get("crypto/certificates");
    EXPECT_EQ(answer.status, 200);
    // With no key configured, both the reg and ca lists are present but empty.
    EXPECT_EQ(jsonOf(answer).toObject(), (QJsonObject{{"reg", QJsonArray()}, {"ca", QJsonArray()}}));
}

TEST_F(RestEndpoints, ImportChainAndDeleteACertificateThroughHttp)
{
    importUser();
    startProxy();
    const QJsonObject before = jsonOf(get("crypto/certificates")).toObject();

    // A null id would mean the upload was refused.
    const std::string id = upload(QStringLiteral("chain.p7b"));
    ASSERT_NE(id, "00000000-0000-0000-0000-000000000000");
    // The body of the blob preview is the raw id; the answer describes the leaf certificate.
    const HttpAnswer preview = post("crypto/certificates/blob", id);
    ASSERT_EQ(preview.status, 200) << preview.body;
    EXPECT_TRUE(jsonOf(preview).toObject().value("subjectName").toString().contains(QStringLiteral("Иванов")));
    EXPECT_EQ(jsonOf(get("crypto/certificates")).toObject(), before); // a preview changes no store
    // Every certificate of the file, and which of them the stores have already (the CAs: the roots).
    const auto listed = [&] {
        std::vector<std::pair<QString, bool>> certificates;
        for (const QJsonValue& certificate :
             jsonOf(post("crypto/certificates/blob", id)).toObject().value("certificates").toArray())
            certificates.emplace_back(certificate.toObject().value("subjectName").toString(),
                                      certificate.toObject().value("stored").toBool(false));
        return certificates;
    };
    const auto beforeAdd = listed();
    ASSERT_EQ(beforeAdd.size(), 3u) << preview.body;
    int storedBeforeAdd = 0;
    for (const auto& [subject, stored] : beforeAdd) {
        // Only the user's own certificate is not yet stored; the two CA certificates are already
        // in the ROOT store from importUser, so the count is 2.
        EXPECT_EQ(stored, !subject.contains(QStringLiteral("Иванов"))) << subject.toStdString();
        storedBeforeAdd += stored;
    }
    EXPECT_EQ(storedBeforeAdd, 2);

    // ca false adds to the reg list; afterwards every certificate of the file reports stored.
    EXPECT_EQ(post("crypto/certificates/add", QJsonObject{{"id", QString::fromStdString(id)}, {"ca", false}}).status,
              204);
    for (const auto& [subject, stored] : listed())
        EXPECT_TRUE(stored) << subject.toStdString();
    const QJsonArray reg = jsonOf(get("crypto/certificates")).toObject().value("reg").toArray();
    // Exactly one entry more than before; the loop below finds it by the user's surname in the
    // subject.
    ASSERT_EQ(reg.size(), before.value("reg").toArray().size() + 1);
    QJsonObject added;
    for (const QJsonValue& certificate : reg) {
        if (certificate.toObject().value("subjectName").toString().contains(QStringLiteral("Иванов")))
            added = certificate.toObject();
    }
    ASSERT_FALSE(added.isEmpty());

    // The chain request takes the certificate object as listed, and its answer carries the issuer.
    const HttpAnswer chain = post("crypto/certificates/chain", QJsonObject{{"cert", added}, {"ca", false}});
    ASSERT_EQ(chain.status, 200) << chain.body;
    const QJsonObject issuer = jsonOf(chain).toObject().value("issuerCertificate").toObject();
    EXPECT_FALSE(issuer.isEmpty()) << chain.body;

    EXPECT_EQ(post("crypto/certificates/delete", QJsonObject{{"cert", added}, {"ca", false}}).status, 204);
    // Deleting again answers 404 with the plain body "Not found!", and asking for the chain of the
    // deleted certificate also gives 404.
    const HttpAnswer again = post("crypto/certificates/delete", QJsonObject{{"cert", added}, {"ca", false}});
    EXPECT_EQ(again.status, 404);
    EXPECT_EQ(again.body, "Not found!");
    EXPECT_EQ(post("crypto/certificates/chain", QJsonObject{{"cert", added}, {"ca", false}}).status, 404);
}

TEST_F(RestEndpoints, UploadedIdsThatAreUnknownOrRsa)
{
    importUser();
    // An RSA certificate placed in a trust store before start never appears in either list.
    workstation.addToStore(QStringLiteral("velmar_portal_proxy_trust"), {Workstation::pki(QStringLiteral("rsa.pem"))});
    startProxy();
    for (const char* store : {"reg", "ca"}) {
        for (const QJsonValue& certificate : jsonOf(get("crypto/certificates")).toObject().value(store).toArray())
            EXPECT_FALSE(certificate.toObject()
                             .value("subjectName")
                             .toString()
                             .contains(QStringLiteral("RSA"), Qt::CaseInsensitive));
    }
    const QJsonObject before = jsonOf(get("crypto/certificates")).toObject();
    // An RSA certificate wrapped in PKCS#7 uploads fine and is refused only at the preview.
    const std::string rsaId = uploadPath(pkcs7Of(QStringLiteral("rsa.pem")));
    const HttpAnswer rsa = post("crypto/certificates/blob", rsaId);
    EXPECT_EQ(rsa.status, 400);
    EXPECT_EQ(rsa.body, "Unknown public key algorithm");
    // What the preview refuses cannot be trusted either.
    const HttpAnswer added =
        post("crypto/certificates/add", QJsonObject{{"id", QString::fromStdString(rsaId)}, {"ca", false}});
    EXPECT_EQ(added.status, 400);
    EXPECT_EQ(added.body, "Unknown public key algorithm");
    // The refused add leaves both lists as they were.
    EXPECT_EQ(jsonOf(get("crypto/certificates")).toObject(), before);

    // A well-formed id that was never uploaded gives 500, and the message repeats the id in
    // braces.
    const HttpAnswer unknown = post("crypto/certificates/blob", std::string("0123abcd-0000-0000-0000-000000000000"));
    EXPECT_EQ(unknown.status, 500);
    EXPECT_EQ(unknown.body, "Temporary file not found: {0123abcd-0000-0000-0000-000000000000}");
}

// A file that would cost seconds of work per call is refused before it is parsed.
TEST_F(RestEndpoints, CertificateFilesBeyondTheLimitsAreRefused)
{
    importUser();
    startProxy();
    const QJsonObject before = jsonOf(get("crypto/certificates")).toObject();
    // Exactly 100 certificates is still accepted.
    EXPECT_EQ(post("crypto/certificates/blob", uploadPath(pkcs7Of(QStringLiteral("user.pem"), 100))).status, 200);

    const std::string bundle = uploadPath(pkcs7Of(QStringLiteral("user.pem"), 101));
    const std::string large = samples.filePath(QStringLiteral("large.p7b")).toStdString();
    // 1024 * 1024 + 1 = 1048577 bytes, one byte over the 1048576-byte limit named in the expected
    // message.
    std::ofstream(large, std::ios::binary) << std::string(1024 * 1024 + 1, '\x30');
    const struct
    {
        std::string id;
        std::string error;
    } cases[] = {
        {bundle, "openBlobStore(): The blob holds 101 certificates, more than 100"},
        {uploadPath(large), "Certificate file is larger than 1048576 bytes"},
    };
    for (const auto& c : cases) {
        // Each case is checked on both endpoints. The preview takes the raw id and add takes a
        // JSON object, and both must refuse with the same 400 and the same message.
        for (const std::string call : {"crypto/certificates/blob", "crypto/certificates/add"}) {
            const std::string body = call == "crypto/certificates/blob"
                ? c.id
                : QJsonDocument(QJsonObject{{"id", QString::fromStdString(c.id)}, {"ca", false}}).toJson().toStdString();
            const HttpAnswer answer = post(call, body);
            EXPECT_EQ(answer.status, 400) << call;
            EXPECT_EQ(answer.body, c.error) << call;
        }
    }
    // Neither refused file reaches a store.
    EXPECT_EQ(jsonOf(get("crypto/certificates")).toObject(), before);
}

// An upload's file is closed once it is stored: many uploads do not use up the descriptors.
TEST_F(RestEndpoints, UploadsHoldNoDescriptor)
{
    startProxy();
    auto descriptors = [&] {
        // Reads the proxy's open descriptors from /proc, which ties this test to Linux.
        const std::filesystem::path fds = "/proc/" + std::to_string(proxy.processId()) + "/fd";
        return std::distance(std::filesystem::directory_iterator(fds), std::filesystem::directory_iterator());
    };
    std::vector<std::string> files;
    // Fifty small PNG files, each uploaded four times below: 200 stored uploads in all.
    for (int i = 0; i < 50; ++i)
        files.push_back(sample(QStringLiteral("page%1.png").arg(i)));
    const long before = descriptors();
    for (int round = 0; round < 4; ++round) {
        const HttpAnswer answer = httpUpload(port, "/local/rest/v1/storage?type=scans", files);
        ASSERT_EQ(answer.status, 200) << answer.body;
        ASSERT_EQ(jsonOf(answer).toArray().size(), 50);
    }
    // A descriptor kept per upload would grow the count by about 200; the test allows fewer than
    // 20.
    EXPECT_LT(descriptors() - before, 20);
}

TEST_F(RestEndpoints, KeyPasswordIsCheckedAndNeverLogged)
{
    importUser(QStringLiteral("demo"), QStringLiteral("s3cret-PIN"));
    startProxy();
    // A wrong PIN gives 403 with an error prefix in the body; the right one gives 204.
    const HttpAnswer wrong = post("crypto/setkp", std::string("wrong-PIN-text"));
    EXPECT_EQ(wrong.status, 403);
    EXPECT_NE(wrong.body.find("setKeyPassword(): error #"), std::string::npos) << wrong.body;
    EXPECT_EQ(post("crypto/setkp", std::string("s3cret-PIN")).status, 204);
    httpRequest(port, "GET", "/quit");
    EXPECT_EQ(proxy.waitForExit(), 0);
    // Neither PIN text may appear in the full log, which is read after the proxy has quit.
    EXPECT_FALSE(proxy.standardError().contains(QStringLiteral("s3cret-PIN")));
    EXPECT_FALSE(proxy.standardError().contains(QStringLiteral("wrong-PIN-text")));
}

TEST_F(RestEndpoints, KeysComeFromPkcs12FilesAndRefusedFilesSayWhy)
{
    startProxy();
    const std::filesystem::path pki = QFileInfo(Workstation::pki(QStringLiteral("user.pem"))).path().toStdString();
    const std::string password = "пароль файла";
    const std::string pfx = samples.filePath(QStringLiteral("user512.pfx")).toStdString();
    // The key file is a GOST PKCS#12 exported from the user512 files with the kuznyechik-ctr-acpkm
    // cipher and a Cyrillic password.
    testsupport::exportGostPkcs12(pki, "user512", "kuznyechik-ctr-acpkm", password, pfx);
    // A multipart form with the name, the file password and the new container's PIN as fields, and
    // the PKCS#12 as the part named file.
    auto importKey = [&](const std::string& name, const std::string& file, const std::string& filePassword) {
        return httpPostForm(port, "/local/rest/v1/crypto/keys/import",
                            {{"name", name}, {"password", filePassword}, {"pin", "PIN нового ключа"}},
                            {{"file", file}});
    };

    const HttpAnswer imported = importKey("Петров", pfx, password);
    ASSERT_EQ(imported.status, 200) << imported.body;
    const QJsonObject key = jsonOf(imported).toObject();
    // The container name doubles as the key id. The answer also carries the certificate, whose
    // subject must hold the expected full name.
    EXPECT_EQ(key.value("id").toString(), QStringLiteral("Петров"));
    EXPECT_EQ(key.value("name").toString(), QStringLiteral("Петров"));
    EXPECT_TRUE(key.value("certificate")
                    .toObject()
                    .value("subjectName")
                    .toString()
                    .contains(QStringLiteral("Петров Пётр Петрович")))
        << imported.body;
    EXPECT_EQ(jsonOf(get("crypto/keys")).toArray(),
              (QJsonArray{QJsonObject{{"id", QStringLiteral("Петров")}, {"name", QStringLiteral("Петров")}}}));
    // The PIN given with the file unlocks the key.
    QJsonObject settings = jsonOf(get("settings")).toObject().value("settings").toObject();
    settings.insert("crypto", QJsonObject{{"keyName", QStringLiteral("Петров")}});
    // The imported container is selected through the settings, and the PIN given with the import
    // unlocks it.
    ASSERT_EQ(post("settings", settings).status, 204);
    EXPECT_EQ(post("crypto/setkp", std::string("PIN нового ключа")).status, 204);

    const auto other = [&](const std::string& name, const std::vector<std::string>& options) {
        const std::string path = samples.filePath(QString::fromStdString(name)).toStdString();
        // Each refused file is written into the samples directory with the shared password, using
        // the given options.
        testsupport::exportPkcs12(options, password, path);
        return path;
    };
    struct Case
    {
        const char* what;
        std::string name;
        std::string file;
        std::string password;
        int status;
        QString error;
    };
    // Each case gives the form's name, file and password, and the expected status and error code.
    // The last case reuses the name of the container imported above and expects 409.
    const Case cases[] = {
        {"wrong password", "other", pfx, "not the password", 400, "wrong-password"},
        {"no PKCS#12", "other", (pki / "user.pem").string(), password, 400, "not-pkcs12"},
        {"certificates only", "other", other("no-key.pfx", {"-nokeys", "-in", (pki / "user.pem").string()}), password,
         400, "no-key"},
        {"an RSA key", "other",
         other("rsa.pfx", {"-inkey", (pki / "rsa.key.pem").string(), "-in", (pki / "rsa.pem").string()}), password, 400,
         "not-gost-key"},
        {"a key without certificate", "other",
         other("no-certificate.pfx", {"-nocerts", "-inkey", (pki / "user.key.pem").string()}), password, 400,
         "no-key-certificate"},
        {"an existing container", "Петров", pfx, password, 409, "container-exists"},
    };
    for (const Case& c : cases) {
        // Names the case in any failure inside this iteration.
        SCOPED_TRACE(c.what);
        const HttpAnswer refused = importKey(c.name, c.file, c.password);
        EXPECT_EQ(refused.status, c.status) << refused.body;
        EXPECT_EQ(jsonOf(refused).toObject().value("error").toString(), c.error) << refused.body;
        // Every refusal message mentions importKey, and no refused import adds a container.
        EXPECT_TRUE(jsonOf(refused).toObject().value("message").toString().contains(QStringLiteral("importKey")))
            << refused.body;
    }
    EXPECT_EQ(jsonOf(get("crypto/keys")).toArray().size(), 1);

    // Forms the endpoint cannot take.
    QFile large(samples.filePath(QStringLiteral("large.pfx")));
    // resize makes a file of 1048577 bytes, one over the form part's 1048576-byte limit.
    ASSERT_TRUE(large.open(QIODevice::WriteOnly) && large.resize((1 << 20) + 1));
    large.close();
    const HttpAnswer tooLarge = importKey("large", large.fileName().toStdString(), password);
    EXPECT_EQ(tooLarge.status, 400);
    EXPECT_EQ(tooLarge.body, "The part \"file\" of the form is larger than 1048576 bytes");
    const HttpAnswer unnamed =
        httpPostForm(port, "/local/rest/v1/crypto/keys/import", {{"password", password}}, {{"file", pfx}});
    EXPECT_EQ(unnamed.status, 400);
    EXPECT_EQ(unnamed.body, "The key import needs the PKCS#12 file and the container's name");
    // A plain body without multipart content type is refused with its own message.
    const HttpAnswer plain = post("crypto/keys/import", std::string("name=x"));
    EXPECT_EQ(plain.status, 400);
    EXPECT_EQ(plain.body, "The key import takes a multipart/form-data body");
    // After a delimiter line that is no boundary the reader found empty parts at the same place for ever.
    const HttpAnswer endless =
        httpRequest(port, "POST", "/local/rest/v1/crypto/keys/import",
                    "--b\r\nContent-Disposition: form-data; name=\"x\"\r\n\r\n1\r\n--\\\xff\xff\xff\xff",
                    {{"Content-Type", "multipart/form-data; boundary=b"}});
    EXPECT_EQ(endless.status, 400);
    EXPECT_EQ(endless.body, "The key import form has more than 100 parts");

    httpRequest(port, "GET", "/quit");
    EXPECT_EQ(proxy.waitForExit(), 0);
    // The import is logged, but neither the file password nor the new PIN appears in the log.
    EXPECT_TRUE(proxy.standardError().contains(QStringLiteral("imported from a PKCS#12 file")));
    EXPECT_FALSE(proxy.standardError().contains(QString::fromStdString(password)));
    EXPECT_FALSE(proxy.standardError().contains(QStringLiteral("PIN нового ключа")));
}

TEST_F(RestEndpoints, TemporaryStorage)
{
    startProxy();
    // A PDF and a PNG as "pdf": a fresh id, then the null id.
    const HttpAnswer pdfs = httpUpload(port, "/local/rest/v1/storage?type=pdf",
                                       {sample(QStringLiteral("sample.pdf")), sample(QStringLiteral("sample.png"))});
    ASSERT_EQ(pdfs.status, 200) << pdfs.body;
    EXPECT_EQ(pdfs.header("Content-Type"), "application/json");
    EXPECT_FALSE(pdfs.has("Pragma"));
    const QJsonArray ids = jsonOf(pdfs).toArray();
    ASSERT_EQ(ids.size(), 2);
    EXPECT_NE(ids[0].toString(), "00000000-0000-0000-0000-000000000000");
    EXPECT_EQ(ids[1].toString(), "00000000-0000-0000-0000-000000000000");

    // Fetching a stored file returns it inline as application/pdf, with no Content-Disposition
    // header, and the body starts with the PDF header.
    const HttpAnswer pdf = get("storage/" + ids[0].toString().toStdString());
    EXPECT_EQ(pdf.status, 200);
    EXPECT_EQ(pdf.header("Content-Type"), "application/pdf");
    EXPECT_FALSE(pdf.has("Content-Disposition"));
    EXPECT_EQ(pdf.body.rfind("%PDF-", 0), 0u);

    // The default type takes a ZIP and refuses a PDF; an unknown type is treated as default and logged.
    for (const std::string& target :
         {std::string("/local/rest/v1/storage"), std::string("/local/rest/v1/storage?type=zip")}) {
        const QJsonArray zipIds =
            jsonOf(
                httpUpload(port, target, {sample(QStringLiteral("sample.zip")), sample(QStringLiteral("sample.pdf"))}))
                .toArray();
        ASSERT_EQ(zipIds.size(), 2) << target;
        EXPECT_NE(zipIds[0].toString(), "00000000-0000-0000-0000-000000000000") << target;
        EXPECT_EQ(zipIds[1].toString(), "00000000-0000-0000-0000-000000000000") << target;
    }

    // DELETE, then GET: gone.
    const std::string id = ids[0].toString().toStdString();
    // DELETE takes the type as a query parameter and the id as the body.
    EXPECT_EQ(httpRequest(port, "DELETE", "/local/rest/v1/storage?type=pdf", id).status, 204);
    const HttpAnswer gone = get("storage/" + id + "?type=pdf");
    EXPECT_EQ(gone.status, 404);
    EXPECT_EQ(gone.body, "Not found!");

    // Scans without an id go to the broken-image picture.
    const HttpAnswer broken = get("storage?type=scans");
    EXPECT_EQ(broken.status, 302);
    EXPECT_EQ(broken.header("Location"), "/local/resource/image/broken.png");
    EXPECT_EQ(get("storage/0123abcd-0000-0000-0000-000000000000?type=scans").status, 404);

    // Not multipart: the storage declines and nothing else answers.
    EXPECT_EQ(post("storage", std::string("plain")).status, 404);

    httpRequest(port, "GET", "/quit");
    EXPECT_EQ(proxy.waitForExit(), 0);
    // The unknown type and the refused files are both logged; the log is read after quitting.
    EXPECT_TRUE(proxy.standardError().contains(QStringLiteral("ERROR: Invalid storage type value: zip")));
    EXPECT_TRUE(proxy.standardError().contains(QStringLiteral("WARN : Failed to validate a file: ")));
}
