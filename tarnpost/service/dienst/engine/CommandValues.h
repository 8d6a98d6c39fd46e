// What the positional values of a command mean.
//
// Tarnpost sends, in order (M main address, P password):
//   auth M,P   reqpw M   list M,P,M   hearen M,P,M,new main address
//   add  M,P,local part,domain,M[,expiry]
//   date M,P,local part,domain,M[,expiry]   (no expiry: clear it)
//   del  M,P,local part,domain,M
// and leaves every empty value out, so later values move forward. The first
// value is always M and the second, when there is one, is taken as P: a
// request without a password then fails the password check, which is the
// right answer. The forwarding target is found as the last value equal to M;
// what lies between P and the target is local part and domain, told apart
// by whether a value is one of the service's domains; what follows the
// target is the expiry date. Values that fit no layout give a code that the
// caller reports once the password has been checked, so an unauthenticated
// request learns nothing beyond 190 and 191.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tarnpost::service {

struct CommandValues {
    QString main;                    // first value; empty when there is none
    std::optional<QString> password; // second value when there is one
    int layoutCode = 0;              // kOk, or the code for values that do not fit
    QString localPart;               // add, date, del (as sent)
    QString domain;                  // add, date, del (as sent)
    std::optional<QString> expiry;   // add, date: the date value when one was sent
    QString newMain;                 // hearen
};

// Reads `values` of a known command ("auth", "reqpw", "add", "list", "date",
// "del", "hearen"); any other command gives kAccessDenied as layout code.
// For "reqpw" the layout code is kMainAddressInvalid without a value.
[[nodiscard]] CommandValues ReadCommandValues(const QString& command, const QStringList& values,
                                              const QStringList& serviceDomains);

} // namespace tarnpost::service
