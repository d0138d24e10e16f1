/*
 * Serves the REST endpoints for keys and certificates: unlocking the key with a password, listing
 * keys and certificates, previewing an uploaded certificate file, adding it to the regular or CA
 * store, and finding or deleting a stored certificate. Each handler passes its work to respond()
 * as a lambda and signals failures by throwing not_found, bad_request or forbidden. Uploaded files
 * are read from temporary storage by id and capped at 1 MiB. A certificate whose public key
 * algorithm is None is refused in the preview and when added, and it is left out of the lists.
 */
#include "rest/endpoints/crypto_endpoints.h"

#include "crypto_setup/crypto_engine_setup.h"
#include "crypto_setup/key_unlock.h"
#include "interfaces/temp_storage.h"
#include "rest/conventions/errors.h"
#include "rest/conventions/request_input.h"
#include "rest/conventions/respond.h"
#include "rest/conventions/response_output.h"
#include "rest/endpoints/certificate_json.h"

#include "crypto/engine/crypto_engine.h"
#include "tessel/uuid_text.h"

#include <QFile>
#include <QJsonArray>

#include <algorithm>

namespace tessel::rest {
namespace {

bool isSupportedAlgorithm(const nxcrypto::CertificateDescriptionPtr& certificate)
{
    // The engine reports a public key algorithm of None for a certificate the proxy cannot use.
    return certificate->publicKeyAlgorithmType() != nxcrypto::PublicKeyAlgorithm::None;
}

// No certificate file is larger; a larger one is read whole for nothing.
constexpr qint64 maxCertificateFileSize = 1 << 20;

// The bytes of an uploaded certificate file, by its temporary id.
QByteArray uploadedFile(const QString& idText)
{
    const TempEntryPtr entry = TempStorage::instance()->get(uuidFromText(idText));
    // An id with no file behind it is answered as not found rather than as a read error.
    if (!entry->file.isFile())
        throw not_found();
    // The size is checked before reading, so an oversized upload is refused without being loaded.
    if (entry->file.size() > maxCertificateFileSize)
        throw bad_request(QStringLiteral("Certificate file is larger than %1 bytes").arg(maxCertificateFileSize));
    QFile file(entry->file.filePath());
    if (!file.open(QIODevice::ReadOnly))
        throw utils::exception(
            QStringLiteral("Error reading file \"%1\": %2").arg(file.fileName(), file.errorString()));
    return file.readAll();
}

// The blob's certificate as the preview shows it; what the proxy cannot use is a bad request.
nxcrypto::CertificateDescriptionPtr supportedCertificate(const QByteArray& blob)
{
    nxcrypto::CertificateDescriptionPtr certificate;
    try {
        // Only BlobTooLarge becomes a bad request here; other engine errors pass through
        // unchanged.
        certificate = engine()->getCertificateDescriptionFromBlob(blob);
    } catch (const nxcrypto::BlobTooLarge& e) {
        throw bad_request(QString::fromUtf8(e.what()));
    }
    if (!isSupportedAlgorithm(certificate))
        throw bad_request(QStringLiteral("Unknown public key algorithm"));
    return certificate;
}

bool sameCertificate(const nxcrypto::CertificateDescriptionPtr& a, const nxcrypto::CertificateDescriptionPtr& b)
{
    // Serial number and issuer name must both match; the same serial from another issuer counts as
    // a different certificate.
    return a->serialNumberHex() == b->serialNumberHex() && a->issuerName() == b->issuerName();
}

// Each certificate of the blob with "stored": whether the trust or CA store has it already, so that
// adding it again is not taken for news.
QJsonArray certificatesInBlob(nxcrypto::CryptoEngine& crypto, const QByteArray& blob)
{
    QList<nxcrypto::CertificateDescriptionPtr> stored;
    // Without an initialized engine nothing counts as stored, so every certificate is reported
    // with stored false.
    if (crypto.isInitialized())
        stored = crypto.getCertificates(false) + crypto.getCertificates(true);
    QJsonArray list;
    // Each certificate of the blob is compared with every stored one, so the work grows with the
    // product of the two counts.
    for (const auto& certificate : crypto.listCertificatesInBlob(blob)) {
        QJsonObject json = certificateToJson(certificate);
        json.insert(QStringLiteral("stored"), std::any_of(stored.begin(), stored.end(), [&](const auto& known) {
                        return sameCertificate(known, certificate);
                    }));
        list.append(json);
    }
    return list;
}

QJsonArray usableCertificates(nxcrypto::CryptoEngine& crypto, bool ca)
{
    QJsonArray list;
    for (const auto& certificate : crypto.getCertificates(ca)) {
        if (isSupportedAlgorithm(certificate))
            list.append(certificateToJson(certificate));
    }
    return list;
}

} // namespace

bool setKeyPassword(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response)
{
    return respond(response, [&] {
        // The body is the password as plain text.
        const QString password = readBodyText(request);
        try {
            unlockKey(*engine(), password);
        } catch (const nxcrypto::WrongPassword& e) {
            // Only a wrong password becomes forbidden; other unlock failures reach respond()
            // unchanged.
            throw forbidden(QString::fromUtf8(e.what()));
        }
        sendNoContent(response);
    });
}

bool listKeys(Poco::Net::HTTPServerRequest&, Poco::Net::HTTPServerResponse& response)
{
    return respond(response, [&] {
        QJsonArray keys;
        // Each key name is used as both the id and the name of its entry.
        for (const QString& name : engine()->getKeys(nxcrypto::KeyStorageType::HD))
            keys.append(QJsonObject{{QStringLiteral("id"), name}, {QStringLiteral("name"), name}});
        sendJson(response, keys);
    });
}

bool keyCertificate(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response)
{
    return respond(response, [&] {
        // The body is a JSON string that holds the key name.
        const QString keyName = parseJsonBody(request).toString();
        sendJson(response, certificateToJson(engine()->getKeyCertificate(nxcrypto::KeyStorageType::HD, keyName)));
    });
}

bool listCertificates(Poco::Net::HTTPServerRequest&, Poco::Net::HTTPServerResponse& response)
{
    return respond(response, [&] {
        const auto crypto = engine();
        // An engine that has not started has no stores, so both lists are answered empty instead
        // of an error.
        if (!crypto->isInitialized()) {
            sendJson(response,
                     QJsonObject{{QStringLiteral("reg"), QJsonArray()}, {QStringLiteral("ca"), QJsonArray()}});
            return;
        }
        const QJsonArray reg = usableCertificates(*crypto, false);
        const QJsonArray ca = usableCertificates(*crypto, true);
        sendJson(response, QJsonObject{{QStringLiteral("reg"), reg}, {QStringLiteral("ca"), ca}});
    });
}

bool certificateFromBlob(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response)
{
    return respond(response, [&] {
        // The body is the text id of the earlier upload.
        const QByteArray blob = uploadedFile(readBodyText(request));
        // The top-level fields describe the certificate getCertificateDescriptionFromBlob reads
        // from the blob, and "certificates" lists every certificate in the blob with its stored
        // flag.
        QJsonObject preview = certificateToJson(supportedCertificate(blob));
        preview.insert(QStringLiteral("certificates"), certificatesInBlob(*engine(), blob));
        sendJson(response, preview);
    });
}

bool addCertificate(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response)
{
    return respond(response, [&] {
        const QJsonObject body = parseJsonBody(request).toObject();
        // The body holds the upload's "id" and "ca", which picks the CA store when true and the
        // regular store otherwise; a missing "ca" reads as false.
        const QByteArray blob = uploadedFile(body.value(QLatin1String("id")).toString());
        // Trusted is only what the preview shows: a certificate the list would leave out is refused.
        supportedCertificate(blob);
        engine()->addCertificateFromBlob(body.value(QLatin1String("ca")).toBool(), blob);
        sendNoContent(response);
    });
}

bool certificateChain(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response)
{
    return respond(response, [&] {
        const QJsonObject body = parseJsonBody(request).toObject();
        const auto wanted = certificateFromJson(body.value(QLatin1String("cert")).toObject());
        const auto found = engine()->getCertificate(body.value(QLatin1String("ca")).toBool(), wanted);
        // An empty result means no stored certificate matched the one described in "cert".
        if (!found)
            throw not_found();
        sendJson(response, certificateToJson(found));
    });
}

bool deleteCertificate(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response)
{
    return respond(response, [&] {
        const QJsonObject body = parseJsonBody(request).toObject();
        const bool ca = body.value(QLatin1String("ca")).toBool();
        const auto certificate = certificateFromJson(body.value(QLatin1String("cert")).toObject());
        // A false result means nothing matched, which is answered as not found.
        if (!engine()->deleteCertificate(ca, certificate))
            throw not_found();
        sendNoContent(response);
    });
}

} // namespace tessel::rest
