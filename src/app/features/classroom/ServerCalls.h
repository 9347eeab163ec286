#pragma once

namespace rtmp {
class ClientCallTable;
}

class BandwidthTest;
class ClassLogout;
class ClassSetUp;
class Moderation;
class Reentry;
class SessionServices;
struct ClassClockModerationState;
struct ConnectionAttemptState;

// The server-call table of the class and playback connections: every call they let through, with
// its argument count and kinds, handed to the piece that answers it. Other rooms add their rows.
class ServerCalls
{
public:
    struct Pieces
    {
        SessionServices &services;
        Moderation &moderation;
        Reentry &reentry;
        BandwidthTest &bandwidthTest;
        ClassSetUp &setUp;
        ClassLogout &logout;
    };
    ServerCalls(Pieces pieces, ClassClockModerationState &moderation, ConnectionAttemptState &attempt);

    // Built on first use.
    rtmp::ClientCallTable *serverCallTable();

private:
    Pieces m_pieces;
    ClassClockModerationState &m_moderation;
    ConnectionAttemptState &m_attempt;
};
