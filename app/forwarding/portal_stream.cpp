/*
 * Opens a connection to the portal and makes this iostream carry HTTP over it: a socket, a TLS
 * stream when an engine is given, an HTTP stream and a buffer, each built on the one before.
 * Connect and handshake failures become PortalUnavailable with a cause.
 */
#include "forwarding/portal_stream.h"

#include "forwarding/data_stream_buffer.h"
#include "forwarding/http_stream.h"
#include "forwarding/portal_unavailable.h"
#include "forwarding/socket_stream.h"

#include "crypto/engine/crypto_engine.h"
#include "crypto/records/tls_failure.h"

#include <Poco/Exception.h>

namespace tessel {

// Members are released in reverse order: the buffer first, the socket last.
struct PortalStream::Connection
{
    // Kept here so that the engine, released last, outlives the TLS stream made from it.
    QSharedPointer<nxcrypto::CryptoEngine> engine;
    QSharedPointer<SocketStream> socket;
    QSharedPointer<nxcrypto::DataStream> tls;
    QSharedPointer<HttpStream> http;
    QSharedPointer<DataStreamBuffer> buffer;
};

// No buffer until open, so the stream starts with badbit set; rdbuf in open clears the state.
PortalStream::PortalStream() : std::iostream(nullptr) {}

PortalStream::~PortalStream() = default;

void PortalStream::open(const QString& portal, const QString& host, quint16 port, std::chrono::seconds timeout,
                        const QSharedPointer<nxcrypto::CryptoEngine>& tlsEngine)
{
    // Built aside and stored only at the end, so a throw leaves any earlier connection in use.
    auto connection = QSharedPointer<Connection>::create();
    connection->engine = tlsEngine;
    connection->socket = QSharedPointer<SocketStream>::create();
    try {
        connection->socket->connect(host, port, timeout);
    } catch (const Poco::Exception& e) {
        throw PortalUnavailable(PortalUnavailable::causeOf(e), portal, QString::fromStdString(e.displayText()));
    }
    if (tlsEngine) {
        connection->tls = tlsEngine->createTlsStream(connection->socket);
        // A failed handshake shows as a non-empty failure reason on the returned stream.
        const auto* failure = dynamic_cast<const nxcrypto::TlsFailure*>(connection->tls.data());
        if (failure && !failure->failureReason().isEmpty()) {
            // Our own time-out ends the handshake as if the server had closed the connection: that
            // reason would be false.
            if (connection->socket->timedOut())
                throw PortalUnavailable(PortalUnavailable::Cause::TimedOut, portal);
            throw PortalUnavailable(failure->serverCertificateRefused() ? PortalUnavailable::Cause::Untrusted
                                                                        : PortalUnavailable::Cause::Unreachable,
                                    portal, failure->failureReason());
        }
    }
    connection->http = QSharedPointer<HttpStream>::create(tlsEngine ? connection->tls : connection->socket);
    connection->buffer = QSharedPointer<DataStreamBuffer>::create(connection->http);
    // The stream switches to the new buffer before the assignment below releases the previous
    // connection.
    rdbuf(connection->buffer.data());
    m_connection = connection;
}

// False before any open.
bool PortalStream::timedOut() const { return m_connection && m_connection->socket->timedOut(); }

} // namespace tessel
