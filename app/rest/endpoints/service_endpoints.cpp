/*
 * Serves the service endpoints: a liveness ping, the fixed API version, reading the settings and
 * saving them. Saving validates the body first, then applies it, restarts the crypto engine only
 * when needed, and stores the settings before any engine failure is reported.
 */
#include "rest/endpoints/service_endpoints.h"

#include "core/settings_check.h"
#include "crypto_setup/crypto_engine_setup.h"
#include "interfaces/app_config.h"
#include "rest/conventions/request_input.h"
#include "rest/conventions/respond.h"
#include "rest/conventions/response_output.h"

#include "crypto/engine/crypto_engine.h"
#include "tessel/exception.h"
#include "tessel/log_record.h"

#include <QJsonObject>

namespace tessel::rest {

bool ping(Poco::Net::HTTPServerRequest&, Poco::Net::HTTPServerResponse& response)
{
    return respond(response, [&] { sendNoContent(response); });
}

bool version(Poco::Net::HTTPServerRequest&, Poco::Net::HTTPServerResponse& response)
{
    // The version is sent as a bare JSON string, not wrapped in an object.
    return respond(response, [&] { sendJson(response, QStringLiteral("1.3.1")); });
}

bool getSettings(Poco::Net::HTTPServerRequest&, Poco::Net::HTTPServerResponse& response)
{
    return respond(response, [&] {
        const AppConfig* config = AppConfig::instance();
        sendJson(response,
                 QJsonObject{{QStringLiteral("initial"), !config->isSaved()},
                             {QStringLiteral("settings"), config->toJson()},
                             {QStringLiteral("keyUnlocked"), isKeyUnlocked()}});
    });
}

bool saveSettings(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response)
{
    return respond(response, [&] {
        const QJsonObject body = parseJsonBody(request).toObject();
        try {
            // An invalid field gets its own 400 answer naming the field, and nothing is changed in
            // that case.
            checkSettings(body);
        } catch (const InvalidSetting& e) {
            sendJsonError(response,
                          QJsonObject{{QStringLiteral("error"), QStringLiteral("invalid-setting")},
                                      {QStringLiteral("field"), e.field()},
                                      {QStringLiteral("message"), QString::fromUtf8(e.what())}},
                          400);
            return;
        }
        AppConfig* config = AppConfig::instance();
        // Kept so the code can tell whether the update changed the chosen key.
        const QString keyBefore = config->keyName();
        config->updateConfig(body);
        LOG_DEBUG << "New settings: " << toJsonText(config->toJson());
        // A new engine locks the key: only a changed key choice, or an engine that never started, needs one.
        boost::optional<QString> engineError;
        if (config->keyName() != keyBefore || !engine()->isInitialized())
            engineError = reinitEngine().get<1>();
        // Saved before an engine failure is reported: the user's choice is kept either way.
        config->save();
        if (engineError)
            throw utils::exception(QStringLiteral("Failed to initialize with new settings: %1").arg(*engineError));
        sendNoContent(response);
    });
}

} // namespace tessel::rest
