// Line ends and separators that the programs' texts use literally.
#pragma once

#include <QString>

namespace marelkon {

inline const QString kCR = QStringLiteral("\r");
inline const QString kLF = QStringLiteral("\n");
inline const QString kCRLF = QStringLiteral("\r\n");
inline const QString kTab = QStringLiteral("\t");

} // namespace marelkon
