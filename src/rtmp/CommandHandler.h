#pragma once

#include <QList>
#include <QString>

namespace rtmp {

class AmfValue;
class RtmpConnection;
struct RtmpMessage;

// A service that takes commands before the connection's own dispatch (streams, shared
// objects...). Handlers are tried in the order they were added.
class CommandHandler
{
public:
    virtual ~CommandHandler() = default;

    // args holds every value after the transaction id; the first is the command object
    // (null for most commands). Return true when the command was taken.
    virtual bool handleCommand(RtmpConnection *connection, const RtmpMessage &message, const QString &name,
                               double transactionId, const QList<AmfValue> &args) = 0;
};

} // namespace rtmp
