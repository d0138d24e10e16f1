/*
 * Turns a process status into the JSON object the REST API returns, with ids as text and the start
 * time as UTC ISO text with milliseconds. docNum appears only once it is known, and errorMsg only
 * for a failed process.
 */
#include "process/process_status_json.h"

#include "tessel/uuid_text.h"

namespace tessel::process {

QJsonObject toJson(const ProcessStatus& status)
{
    QJsonObject json{
        {QStringLiteral("processId"), uuidToText(status.processId)},
        {QStringLiteral("desc"), status.desc},
        {QStringLiteral("state"), status.state},
        {QStringLiteral("stage"), status.stage},
        {QStringLiteral("documentId"), uuidToText(status.documentId)},
        {QStringLiteral("started"), status.started.toUTC().toString(Qt::ISODateWithMs)},
    };
    if (!status.docNum.isEmpty())
        json.insert(QStringLiteral("docNum"), status.docNum);
    // A message stored on a process in any state other than Failed (2) is not reported.
    if (status.state == Failed)
        json.insert(QStringLiteral("errorMsg"), status.errorMsg);
    return json;
}

} // namespace tessel::process
