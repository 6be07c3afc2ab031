#pragma once

#include <QString>

// Where and as whom a request goes, as the messaging window's fields hold it.
struct SstpEndpoint {
    QString host;
    // As typed; the engine checks it.
    QString port;
    QString sender;
    // The sender switch: the sender's name shown in the balloon.
    bool showSender = true;
};
