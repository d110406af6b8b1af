/*
 * Answers HTTP requests from inside the test's own Qt event loop, so client and server can share a
 * thread as long as that loop runs. Incoming bytes collect in a buffer for each socket until a
 * head and its whole body are there; the request is then recorded, passed to respond, and the
 * answer is written or put in _held. Connections stay open after an answer, and a further request
 * on one is parsed from what remains in its buffer.
 */
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <functional>

namespace testsupport {

/// A one-request-at-a-time HTTP/1.1 server on 127.0.0.1 for client tests: it keeps every request it got
/// (head and body) and answers each with what `respond` returns.
class LoopbackHttpServer : public QObject {
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QByteArray head;
        QByteArray body;
    };
    struct Response {
        int status = 200;
        QByteArray body;
        // Each header given here must end with CRLF, because the blank line that closes the head
        // is added right after.
        QByteArray extraHeaders;
        /// Kept back until releaseHeld(): the client waits for its answer meanwhile.
        bool hold = false;
    };

    LoopbackHttpServer() {
        // Port 0 lets the system pick a free one; url() reports it.
        _server.listen(QHostAddress::LocalHost, 0);
        connect(&_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = _server.nextPendingConnection()) {
                // As children of _server the sockets would be deleted with it, after _buffers is
                // already destroyed but with the handlers below still connected.
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onData(socket); });
                // A closed connection's part-read request goes with it: a later socket may get its address.
                connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                    _buffers.remove(socket);
                    _continued.removeAll(socket);
                    socket->deleteLater();
                });
            }
        });
    }

    QUrl url(const QString& path = QStringLiteral("/")) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(_server.serverPort()).arg(path));
    }

    /// Sends the answers kept back so far.
    void releaseHeld() {
        // The pointer is null once the client has hung up and the socket was deleted; that answer
        // is dropped.
        for (const auto& [socket, answer] : std::as_const(_held))
            if (socket)
                socket->write(answer);
        _held.clear();
    }

    // Called after the request was added to requests. It must not run the event loop, since onData
    // holds a reference into _buffers across the call.
    std::function<Response(const Request&)> respond = [](const Request&) {
        return Response{200, "hello", {}};
    };
    QList<Request> requests;

private:
    void onData(QTcpSocket* socket) {
        QByteArray& buffer = _buffers[socket];
        buffer += socket->readAll();
        for (;;) {
            const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            const QByteArray head = buffer.left(headEnd);
            qsizetype length = 0;
            // Splitting at the line feed leaves a carriage return that trimmed() removes:
            // "Content-Length: 12\r" gives " 12\r" after its first 15 characters, then 12. Without
            // the header the length stays 0.
            for (const QByteArray& line : head.split('\n'))
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            // A client that sent this header may wait for the go-ahead before sending the body.
            // The head is parsed again at each arrival of data, so _continued keeps the reply to
            // one per request.
            if (head.toLower().contains("expect: 100-continue") && !_continued.contains(socket)) {
                _continued.append(socket);
                socket->write("HTTP/1.1 100 Continue\r\n\r\n");
            }
            // The 4 is the blank line's CRLF CRLF: a 50-byte head with a 10-byte body needs 64
            // bytes. Until then everything stays buffered.
            if (buffer.size() < headEnd + 4 + length)
                return;
            Request request;
            request.head = head;
            const QList<QByteArray> first = head.left(head.indexOf("\r\n")).split(' ');
            request.method = first.value(0);
            request.path = first.value(1);
            request.body = buffer.mid(headEnd + 4, length);
            buffer.remove(0, headEnd + 4 + length);
            _continued.removeAll(socket);
            requests.append(request);
            const Response response = respond(request);
            QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) +
                             " X\r\nContent-Length: " + QByteArray::number(response.body.size()) +
                             "\r\nContent-Type: text/plain\r\n" + response.extraHeaders + "\r\n" +
                             response.body;
            if (response.hold)
                _held.append({socket, out});
            else
                socket->write(out);
        }
    }

    QTcpServer _server;
    QHash<QTcpSocket*, QByteArray> _buffers;
    QList<QTcpSocket*> _continued;
    QList<QPair<QPointer<QTcpSocket>, QByteArray>> _held;
};

} // namespace testsupport
