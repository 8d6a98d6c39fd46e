// What the page "Start" tells about reaching the addresses: by the tray icon
// where the desktop shows one, otherwise by Ctrl+M, the page's button or a
// second start with "--menu". The welcome picture carries the same first
// step in its drawing, so it is changed with the words below it.
#pragma once

#include <QByteArray>
#include <QString>

namespace tarnpost {

// The line beside the page's button "Adressen-Menü öffnen".
[[nodiscard]] QString WayToAddressesText(bool trayAvailable);

// The welcome picture `svg` (drawn for a desktop with a tray icon) with its
// first step told for this desktop.
[[nodiscard]] QByteArray WelcomePictureSvg(const QByteArray& svg, bool trayAvailable);

// What a screen reader says for the picture.
[[nodiscard]] QString WelcomePictureName(bool trayAvailable);

} // namespace tarnpost
