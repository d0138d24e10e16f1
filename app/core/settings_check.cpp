/*
 * Validates settings posted as a JSON object before they reach the configuration: each key goes to
 * the check for it, and the first check that fails throws InvalidSetting naming that key. Unknown
 * keys fail as well, and an empty object passes. Checks look only at type, range and form, except
 * that listenInterface is resolved as a host and storageDir is looked up on the file system.
 */
#include "core/settings_check.h"

#include "core/config.h"

#include <Poco/Exception.h>
#include <Poco/Net/SocketAddress.h>

#include <QFileInfo>
#include <QJsonValue>
#include <QUrl>

#include <algorithm>

namespace tessel {
namespace {

// The range is inclusive. Example: 8000.0 passes 1 to 65535, 8000.5 fails because its truncated
// value 8000 differs from it, and the string "8000" fails as no number.
bool isWholeNumberIn(const QJsonValue& value, int low, int high)
{
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    return number == static_cast<double>(static_cast<long long>(number)) && number >= low && number <= high;
}

bool hasSpace(const QString& text)
{
    // Control characters count as well as whitespace, so a tab or a newline anywhere rejects the
    // text.
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.isSpace() || c.category() == QChar::Other_Control; });
}

void checkListenInterface(const QJsonValue& value)
{
    const QString field = QStringLiteral("listenInterface");
    if (!value.isString() || value.toString().isEmpty() || hasSpace(value.toString()))
        throw InvalidSetting(field, QStringLiteral("listenInterface must be a host name or address without spaces"));
    // The server binds by this name at its next start: a name that does not resolve would stop it.
    try {
        // Port 0 only fills the address; the temporary is built just to resolve the host, which
        // throws a Poco::Exception when that fails.
        Poco::Net::SocketAddress(value.toString().toStdString(), 0);
    } catch (const Poco::Exception& e) {
        throw InvalidSetting(field,
                             QStringLiteral("listenInterface \"%1\" is no address of this machine: %2")
                                 .arg(value.toString(), QString::fromStdString(e.displayText())));
    }
}

void checkAppUrl(const QJsonValue& value)
{
    const QString field = QStringLiteral("appUrl");
    const QString message = QStringLiteral("appUrl must be an absolute http or https address without spaces");
    if (!value.isString())
        throw InvalidSetting(field, message);
    // The form the configuration keeps: trimmed, without a trailing "/".
    Config tidied;
    tidied.setAppUrl(value.toString());
    const QString text = tidied.appUrl();
    if (hasSpace(text))
        throw InvalidSetting(field, message);
    // Strict parsing rejects characters that tolerant parsing would repair.
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty()
        || url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty())
        throw InvalidSetting(field, message);
    // Anything else the stored form changed would be lost.
    const QString stored = QUrl(text, QUrl::TolerantMode).toString();
    // Only differences of case pass, such as an upper-case scheme that toString writes in lower
    // case.
    if (stored.compare(text, Qt::CaseInsensitive) != 0)
        throw InvalidSetting(field, QStringLiteral("appUrl \"%1\" would be stored as \"%2\"").arg(text, stored));
}

void checkCrypto(const QJsonValue& value)
{
    const QJsonValue keyName = value.toObject().value(QLatin1String("keyName"));
    // toObject of a non-object is empty, so keyName is then undefined and the isObject test
    // rejects it; a missing keyName is allowed.
    if (!value.isObject() || !(keyName.isString() || keyName.isUndefined()))
        throw InvalidSetting(QStringLiteral("crypto.keyName"), QStringLiteral("crypto.keyName must be a text"));
}

void checkStorageDir(const QJsonValue& value)
{
    const QString field = QStringLiteral("storageDir");
    if (!value.isString())
        throw InvalidSetting(field, QStringLiteral("storageDir must be a text"));
    const QFileInfo dir(value.toString());
    // An empty text or a path that does not exist yet passes; only an existing entry that is not a
    // directory is refused.
    if (!value.toString().isEmpty() && dir.exists() && !dir.isDir())
        throw InvalidSetting(field,
                             QStringLiteral("storageDir \"%1\" is a file, not a directory").arg(value.toString()));
}

} // namespace

void checkSettings(const QJsonObject& settings)
{
    for (auto it = settings.begin(); it != settings.end(); ++it) {
        const QString& key = it.key();
        const QJsonValue value = it.value();
        if (key == QLatin1String("listenInterface"))
            checkListenInterface(value);
        else if (key == QLatin1String("listenPort")) {
            if (!isWholeNumberIn(value, 1, 65535))
                throw InvalidSetting(key, QStringLiteral("listenPort must be a whole number from 1 to 65535"));
        } else if (key == QLatin1String("appUrl"))
            checkAppUrl(value);
        else if (key == QLatin1String("crypto"))
            checkCrypto(value);
        else if (key == QLatin1String("storageDir"))
            checkStorageDir(value);
        else if (key == QLatin1String("networkTimeoutSeconds")) {
            if (!isWholeNumberIn(value, 5, 3600))
                throw InvalidSetting(key,
                                     QStringLiteral("networkTimeoutSeconds must be a whole number from 5 to 3600"));
        } else
            throw InvalidSetting(key, QStringLiteral("Unknown setting \"%1\"").arg(key));
    }
}

} // namespace tessel
