/*
 * Answers a request that failed because the portal could not be reached, always with status 502. A
 * client whose Accept header mentions text/html gets a small page showing the error text and a
 * retry link back to the requested URI. Any other client gets the error text as one plain line.
 * The body is built whole first so its byte length can be sent instead of chunked encoding.
 */
#include "forwarding/portal_unavailable_answer.h"

#include "forwarding/portal_unavailable.h"

#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>

#include <QString>

namespace tessel {
namespace {

// %1 takes the HTML-escaped reason and %2 the HTML-escaped request URI, so the retry link reloads
// the same address.
const char* const page = R"(<!DOCTYPE html>
<html lang="ru">
<head><meta charset="utf-8"><title>Портал недоступен</title></head>
<body>
<h1>Портал недоступен</h1>
<p id="reason">%1</p>
<p>Проверьте подключение к сети и адрес портала в настройках.</p>
<p><a id="retry" href="%2">Повторить</a> &nbsp; <a id="settings" href="/local/#settings">Открыть настройки</a></p>
</body>
</html>
)";

bool wantsPage(const Poco::Net::HTTPServerRequest& request)
{
    // A substring test, so "text/html;q=0.9" and "application/xhtml+xml,text/html" both match; a
    // missing header gives empty text and the plain answer.
    return request.get("Accept", "").find("text/html") != std::string::npos;
}

} // namespace

void answerPortalUnavailable(const Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response,
                             const PortalUnavailable& error)
{
    const QString reason = QString::fromUtf8(error.what());
    std::string body;
    if (wantsPage(request)) {
        response.setContentType("text/html; charset=utf-8");
        // Both arguments are escaped so that a '<' or '"' in the reason or the URI cannot break
        // the markup or the href attribute.
        body = QString::fromUtf8(page)
                   .arg(reason.toHtmlEscaped(), QString::fromStdString(request.getURI()).toHtmlEscaped())
                   .toStdString();
    } else {
        response.setContentType("text/plain; charset=utf-8");
        body = reason.toStdString() + "\n";
    }
    response.setStatusAndReason(Poco::Net::HTTPResponse::HTTP_BAD_GATEWAY);
    response.setChunkedTransferEncoding(false);
    // The length counts bytes of the UTF-8 body, not characters; each Cyrillic letter of the page
    // takes two bytes.
    response.setContentLength(static_cast<std::streamsize>(body.size()));
    response.send() << body;
}

} // namespace tessel
