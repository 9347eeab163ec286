#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Where a replayed class's slide list may lie: a chain of candidate list services (the playback
// web host's mr4, mr3, mr2, mr1 and mr folders, then the web host's materials), each asked for
// the room's session folder; a meeting room also asks each one for its company-status folder.
// A reply without a directory moves on to the next candidate; the chain ends at the first
// directory or after the last candidate.
class SlideListChain
{
public:
    struct Ids
    {
        QString roomId;
        QString sessionSn;
        QString compStatus;
        bool isMeeting = false;
        // A class entered from the member area: the slides are under the materials folder for
        // the first candidate and under mr otherwise.
        bool integrationMode = false;
    };
    // The hosts' base URLs ("http://host").
    struct Hosts
    {
        QString playbackWeb;
        QString web;
    };

    void start(const Ids &ids, const Hosts &hosts);
    int attempt() const { return m_attempt; }
    int lastAttempt() const { return m_ids.isMeeting ? 11 : 5; }
    // False once the chain has no candidate left.
    bool advance();
    // False when the ids cannot make a safe folder name (letters, digits and "_" only).
    bool valid() const;

    // The list request of the current candidate, with the random number given.
    QString requestUrl(int rnd) const;
    // The folder the current candidate's slide files are fetched from (ends in "/").
    QString slideFolderUrl() const;
    QString folderName() const;

    struct Listing
    {
        bool directory = false;
        // Every listed file in order (a skipped one keeps its place), with its size and whether
        // it is a slide to show.
        struct File
        {
            QString name;
            double size = 0;
            bool kept = false;
        };
        QList<File> files;
    };
    // The list service's XML: a `directory` element with `file` children holding `name` and
    // `size` as attributes or child elements. "Thumbs.db" and names that could leave the folder
    // are not kept.
    static Listing readReply(const QByteArray &xml);

private:
    QString root() const;

    Ids m_ids;
    Hosts m_hosts;
    int m_attempt = 0;
};
