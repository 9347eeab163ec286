#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

class HttpFetch;
class QNetworkAccessManager;

namespace wb {

struct PictureSource;

// A slide picture loaded ahead of its slide (a replayed class loads its slides while it plays):
// one fetch and one decode, within the picture source's hosts and limits. A picture holder adopts
// it instead of loading the address again.
class PreloadedPicture : public QObject
{
    Q_OBJECT
public:
    PreloadedPicture(const PictureSource *source, QString url, QObject *parent = nullptr);
    ~PreloadedPicture() override;

    // Starts the load (once).
    void load();
    QString url() const { return m_url; }
    bool isDone() const { return m_done; }
    bool isLoaded() const { return !m_picture.isNull(); }
    const QImage &picture() const { return m_picture; }

Q_SIGNALS:
    // The load ended: the picture came (isLoaded) or will not.
    void done();

private:
    void finish();

    const PictureSource *m_source;
    QString m_url;
    QPointer<HttpFetch> m_fetch;
    QImage m_picture;
    bool m_started = false;
    bool m_done = false;
};

// The picture in a downloaded reply, within the decoded-size limit; null when it is none.
QImage decodePicture(const QByteArray &bytes, int maxDecodedMiB);

} // namespace wb
