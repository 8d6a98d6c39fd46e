// A network namespace of the test's own: a loopback interface that nobody
// else uses, so a test can serve on port 443 and watch port 80 as a real
// deployment does without touching the machine's ports. Servers the test
// starts afterwards (nginx, tinyproxy, the service) run inside it too.
//
// The namespace must be entered before any thread starts, so the test's
// main does it:
//
//   TARNPOST_PRIVATE_NETWORK_TEST_MAIN(HttpsTest)
//   ... QVERIFY2(PrivateNetworkProblem().isEmpty(), qPrintable(PrivateNetworkProblem()));
//
// As root a new network namespace is enough; otherwise a user namespace
// (unprivileged, where the kernel allows it) comes with it.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <QTest>

namespace tarnpost::testing {

// Moves the process into a fresh network namespace with loopback up; the
// reason when that failed, else empty.
QString EnterPrivateNetwork();
// What EnterPrivateNetwork said in this process (empty: inside).
QString& PrivateNetworkProblem();

} // namespace tarnpost::testing

#define TARNPOST_PRIVATE_NETWORK_TEST_MAIN(TestObject)                                             \
    int main(int argc, char* argv[]) {                                                             \
        tarnpost::testing::PrivateNetworkProblem() = tarnpost::testing::EnterPrivateNetwork();     \
        QCoreApplication app(argc, argv);                                                          \
        TestObject test;                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
