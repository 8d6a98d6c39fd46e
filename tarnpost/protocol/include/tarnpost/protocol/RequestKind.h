// Which command issued the pending request. Internal numbers of the client
// that route a reply to its handler; they never travel on the wire.
#pragma once

#include <QtGlobal>

namespace tarnpost::RequestKind {

inline constexpr qint32 kNone = 0;
inline constexpr qint32 kAdd = 200;          // "add"
inline constexpr qint32 kAddCheckList = 210; // "list": was a lost "add" carried out?
inline constexpr qint32 kChangeList = 300;   // "list" for the change page
inline constexpr qint32 kDateChange = 310;   // "date"
inline constexpr qint32 kDeleteList = 400;   // "list" for the delete page
inline constexpr qint32 kDelete = 410;       // "del"
inline constexpr qint32 kMenuList = 500;     // "list" for the address menu
inline constexpr qint32 kRename = 700;       // "hearen"
inline constexpr qint32 kAuth = 900;         // "auth"
inline constexpr qint32 kNewPassword = 950;  // "reqpw"

} // namespace tarnpost::RequestKind
