#pragma once

#include "tessel/exception.h"

#include <QJsonObject>
#include <QString>

namespace tessel {

// A posted setting that the configuration cannot take as it was sent.
class InvalidSetting : public utils::exception
{
public:
    InvalidSetting(const QString& field, const QString& message) : utils::exception(message), m_field(field) {}

    // The key as the settings object names it ("appUrl", "crypto.keyName", ...).
    const QString& field() const { return m_field; }

private:
    QString m_field;
};

// Raises InvalidSetting for the first key of posted settings that is unknown, does not parse,
// or would be stored otherwise than it was sent: saving it would lose the user's value.
void checkSettings(const QJsonObject& settings);

} // namespace tessel
