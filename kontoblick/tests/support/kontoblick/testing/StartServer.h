// START_SERVER(server): starts a test server (DovecotServer) and fails the
// running test with the server's own explanation when it does not come up.
#pragma once

#include <QString>
#include <QTest>

#define START_SERVER(server)                                                                       \
    do {                                                                                           \
        QString startError;                                                                        \
        if (!(server).Start(&startError)) {                                                        \
            QFAIL(qPrintable(startError));                                                         \
        }                                                                                          \
    } while (false)
