#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

class QIODevice;
class QNetworkAccessManager;

// Fetches one file over HTTP and refuses anything outside its limits: a
// status other than 2xx, a body above its cap or different from the length
// the server announced, a server that stalls. The body is either whole and
// within its cap, or empty. Blocks the calling thread (GUI or worker) in a
// local event loop that takes no user input.
class BoundedDownload
{
public:
    struct Limits {
        qint64 maxBytes;
        // The whole request, from sending to the last byte.
        int totalMs;
        // The longest wait for the next data; 0 leaves it to the total.
        int idleMs;
    };

    enum Result {
        Ok,
        NoAddress,   // no usable http address: nothing was sent
        HttpError,   // the server answered with a status other than 2xx
        TooLarge,    // announced or sent more than the cap
        Incomplete,  // fewer bytes than the server announced
        TimedOut,
        Failed,      // no connection, or the connection broke
    };

    // Each request goes through manager when one is given, else through one
    // of its own.
    static Result Get(const QUrl& url, const Limits& limits, QByteArray& body,
                      QNetworkAccessManager* manager = nullptr);
    // The same, the body streamed into file as it comes, so a large file is
    // never held in memory; a failed write of the file counts as Failed.
    // After any result but Ok the file holds an unknown part of the body.
    static Result GetToFile(const QUrl& url, const Limits& limits, QIODevice& file,
                            QNetworkAccessManager* manager = nullptr);
    // A HEAD request: the server answers 2xx and announces no more than the cap.
    static Result Head(const QUrl& url, const Limits& limits, QNetworkAccessManager* manager = nullptr);

    // The address of a file in a folder of a server: base ("http://host:port"),
    // then the folder ("/a/b/"), then the file name, every character of the
    // folder and the name taken as it stands and percent-encoded where the
    // address needs it. An empty address when base is no http address.
    static QUrl FileUrl(const QString& base, const QString& folder, const QString& name);
};
