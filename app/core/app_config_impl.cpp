/*
 * Holds the proxy's settings behind one read-write lock: load reads a JSON file into the Config
 * and derives the portal host, port, scheme and path from its appUrl, save writes the settings
 * back, and most getters read under the lock. A missing, empty or unparsable file gives the
 * built-in settings with isSaved false, while a file that cannot be opened makes load throw. The
 * configuration file's directory also anchors the storage and logs sub-directories and the
 * access-token file.
 */
#include "core/app_config_impl.h"

#include "security/access_token.h"
#include "tessel/exception.h"
#include "tessel/filefuncs.h"
#include "tessel/log_record.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSaveFile>

namespace tessel {
namespace {

// Used for a missing, empty or unparsable file, and also when load is given no file name.
const char* const defaultConfigText =
    R"({"listenInterface": "localhost","listenPort": 8000,"appUrl": "https://localhost:8443"})";
// Stripped from the end of appUrl by updateConfig, after one trailing '/' has been removed.
const QString portalSuffix = QStringLiteral("/velmar-portal");
const QString settingsDir = QStringLiteral(".config/velmar-portal-proxy");

// For a file opened unbuffered (commit() does not see a failed flush of buffered bytes). A write
// that stops short gives a short count without an error text; writing the rest meets the error.
bool writeAll(QFileDevice& file, const QByteArray& data)
{
    // written counts the bytes already accepted; each pass offers only the remainder.
    for (qint64 written = 0; written < data.size();) {
        const qint64 count = file.write(data.constData() + written, data.size() - written);
        // Zero counts as failure too, so a device that takes nothing cannot keep the loop going
        // for ever.
        if (count <= 0)
            return false;
        written += count;
    }
    return true;
}

// "line L, column C" of a byte offset into UTF-8 text, as an editor counts them.
QString textPosition(const QByteArray& text, int offset)
{
    const QByteArray before = text.left(offset);
    const int lineStart = before.lastIndexOf('\n') + 1;
    // Columns count characters decoded from UTF-8, not bytes, so a two-byte letter moves the
    // column by one.
    return QCoreApplication::translate("AppConfig", "line %1, column %2")
        .arg(before.count('\n') + 1)
        .arg(QString::fromUtf8(before.mid(lineStart)).size() + 1);
}

// Logs where the text fails to parse and copies the file to "<file>.broken"; throws when it cannot.
void keepUnparsableFile(const QString& fileName, const QByteArray& data, const QJsonParseError& error)
{
    const QString kept = fileName + QStringLiteral(".broken");
    LOG_ERROR << QCoreApplication::translate("AppConfig", "Error parsing configuration file \"%1\" at %2: %3")
                     .arg(fileName, textPosition(data, error.offset), error.errorString());
    // The next save of the settings replaces the file: the user's text must outlive it.
    try {
        utils::copyFile(QFileInfo(fileName), QFileInfo(kept));
    } catch (const std::exception& failure) {
        LOG_FATAL << QCoreApplication::translate("AppConfig",
                                                 "Could not keep the unparsable configuration: %1. Exiting...")
                         .arg(QString::fromUtf8(failure.what()));
        // Rethrown to load's caller, so start-up does not go on while the user's text could still
        // be lost.
        throw;
    }
    LOG_WARN << QCoreApplication::translate("AppConfig",
                                            "The unparsable configuration is kept as \"%1\"; starting with the "
                                            "built-in settings")
                    .arg(kept);
}

} // namespace

QString AppConfig::defaultFileName()
{
    QDir dir = QDir::home();
    // mkpath also succeeds when the directory already exists; cd moves dir into it so that the
    // file name lands inside.
    if (!dir.mkpath(settingsDir) || !dir.cd(settingsDir))
        LOG_FATAL << QCoreApplication::translate("AppConfig", "Can't create settings dir in %1")
                         .arg(QDir::home().absolutePath() + QLatin1Char('/') + settingsDir);
    return dir.filePath(QStringLiteral("config.json"));
}

AppConfigImpl::AppConfigImpl() = default;

void AppConfigImpl::load(const QString& fileName)
{
    {
        // The token belongs to the file's directory.
        QWriteLocker locker(&m_lock);
        // Cleared so that the next accessToken call reads the token beside the newly loaded file,
        // not the previous one.
        m_accessToken.clear();
    }
    // An empty name or a missing file goes straight to the built-in settings; m_fileName is still
    // set, so a later save writes the file there.
    if (!fileName.isEmpty() && QFile::exists(fileName)) {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly)) {
            // Defaults would let the next save replace a file that nobody has read.
            LOG_FATAL << QCoreApplication::translate("AppConfig",
                                                     "Could not read configuration file \"%1\": %2. Exiting...")
                             .arg(fileName, file.errorString());
            throw utils::exception(file.errorString());
        }
        const QByteArray data = file.readAll();
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(data, &error);
        // updateConfig takes and releases the lock itself; the flag and the name are then set
        // under a second locking.
        if (error.error == QJsonParseError::NoError) {
            updateConfig(document.object());
            QWriteLocker locker(&m_lock);
            // The settings match the file just read, so nothing is waiting to be saved.
            m_isSaved = true;
            m_fileName = fileName;
            return;
        }
        // An empty file has nothing worth keeping and falls through to the defaults without a log
        // record.
        if (!data.isEmpty())
            keepUnparsableFile(fileName, data, error);
    }
    updateConfig(QJsonDocument::fromJson(defaultConfigText).object());
    QWriteLocker locker(&m_lock);
    m_isSaved = false;
    m_fileName = fileName;
}

void AppConfigImpl::updateConfig(const QJsonObject& json)
{
    QWriteLocker locker(&m_lock);
    m_config.fromJson(json);
    QString url = m_config.appUrl();
    if (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    if (url.endsWith(portalSuffix)) {
        LOG_WARN << "Found a */velmar-portal URL, stripping suffix";
        url.chop(portalSuffix.size());
    }
    // Tolerant parsing accepts a loosely written address; its normalised text replaces the stored
    // appUrl.
    const QUrl parsed(url, QUrl::TolerantMode);
    m_config.setAppUrl(parsed.toString());
    m_appHost = parsed.host(QUrl::FullyDecoded);
    m_isHttps = parsed.scheme() == QLatin1String("https");
    // Without an explicit port the scheme's default is used: 443 for https, 80 for any other
    // scheme.
    m_appPort = static_cast<quint16>(parsed.port(m_isHttps ? 443 : 80));
    m_appPath = parsed.path(QUrl::FullyDecoded);
}

QJsonObject AppConfigImpl::toJson() const
{
    QReadLocker locker(&m_lock);
    return m_config.toJson();
}

void AppConfigImpl::save()
{
    // Name and JSON are each read under a short lock; the write itself runs with no lock held.
    const QString name = fileName();
    const QByteArray text = QJsonDocument(toJson()).toJson(QJsonDocument::Indented);
    // Written beside the file and renamed over it: a failed write (a full disk) leaves the old file whole.
    QSaveFile file(name);
    // Open, the full write and the rename are tried in order and the first failure skips the rest;
    // m_isSaved keeps its value because the throw comes first.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || !writeAll(file, text) || !file.commit()) {
        LOG_ERROR << QCoreApplication::translate("AppConfig", "Error writing configuration to \"%1\": %2")
                         .arg(name, file.errorString());
        throw utils::exception(file.errorString());
    }
    QWriteLocker locker(&m_lock);
    m_isSaved = true;
}

bool AppConfigImpl::isSaved() const
{
    QReadLocker locker(&m_lock);
    return m_isSaved;
}

QString AppConfigImpl::fileName() const
{
    QReadLocker locker(&m_lock);
    return m_fileName;
}

QString AppConfigImpl::listenInterface() const
{
    QReadLocker locker(&m_lock);
    return m_config.listenInterface();
}

quint16 AppConfigImpl::listenPort() const
{
    QReadLocker locker(&m_lock);
    return m_config.listenPort();
}

QString AppConfigImpl::appHost() const
{
    QReadLocker locker(&m_lock);
    return m_appHost;
}

QString AppConfigImpl::appPath() const
{
    QReadLocker locker(&m_lock);
    return m_appPath;
}

quint16 AppConfigImpl::appPort() const
{
    QReadLocker locker(&m_lock);
    return m_appPort;
}

bool AppConfigImpl::isHttps() const
{
    QReadLocker locker(&m_lock);
    return m_isHttps;
}

QUrl AppConfigImpl::appUrl() const
{
    QReadLocker locker(&m_lock);
    return QUrl(m_config.appUrl());
}

QString AppConfigImpl::localPrefix() const { return QStringLiteral("/local"); }

QUrl AppConfigImpl::listenUrl() const
{
    QReadLocker locker(&m_lock);
    return QUrl(QStringLiteral("http://%1:%2").arg(m_config.listenInterface()).arg(m_config.listenPort()));
}

QString AppConfigImpl::keyName() const
{
    QReadLocker locker(&m_lock);
    return m_config.keyName();
}

QString AppConfigImpl::storageDir() const
{
    // The lock is held only to copy the value; any directory is created outside it.
    const QString configured = [this] {
        QReadLocker locker(&m_lock);
        return m_config.storageDir();
    }();
    // A configured directory is returned as given, neither created nor checked here.
    if (!configured.isEmpty())
        return configured;
    // Otherwise 'storage' beside the configuration file, created when missing; a failure throws.
    return subDirectory(QStringLiteral("storage"), "Could not create storage in \"%1\". Exiting...");
}

QUrl AppConfigImpl::restApiPath() const { return QUrl(QStringLiteral("/rest/client/v1")); }

QString AppConfigImpl::webclientPrefix() const { return QStringLiteral("/webclient"); }

QString AppConfigImpl::logFileName() const
{
    const QDir logs(subDirectory(QStringLiteral("logs"), "Could not create logs directory in \"%1\". Exiting..."));
    // One file per calendar day of the call: 'proxy-' plus the date as yyyy-MM-dd, so a call after
    // midnight names a new file.
    return logs.filePath(
        QStringLiteral("proxy-%1.log").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
}

std::chrono::seconds AppConfigImpl::networkTimeout() const
{
    QReadLocker locker(&m_lock);
    return std::chrono::seconds(m_config.networkTimeoutSeconds());
}

QString AppConfigImpl::accessToken() const
{
    {
        QReadLocker locker(&m_lock);
        if (!m_accessToken.isEmpty())
            return m_accessToken;
    }
    // Read from, or created in, 'access-token' beside the configuration file with no lock held,
    // then cached until the next load.
    const QString token = security::AccessToken::loadOrCreate(QDir(configDirectory()).filePath(QStringLiteral("access-token")));
    QWriteLocker locker(&m_lock);
    m_accessToken = token;
    return token;
}

QString AppConfigImpl::configDirectory() const
{
    const QString name = fileName();
    // With no file name yet, the default location's directory is used, and defaultFileName creates
    // it.
    return QFileInfo(name.isEmpty() ? defaultFileName() : name).absolutePath();
}

QString AppConfigImpl::subDirectory(const QString& name, const char* failureMessage) const
{
    const QString base = configDirectory();
    QDir dir(base);
    if (!dir.mkpath(name) || !dir.cd(name)) {
        LOG_FATAL << QCoreApplication::translate("AppConfig", failureMessage).arg(base);
        throw utils::exception(QStringLiteral("Can't create directory \"%1\" in \"%2\"").arg(name, base));
    }
    return dir.path();
}

} // namespace tessel
