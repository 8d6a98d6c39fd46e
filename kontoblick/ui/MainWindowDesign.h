// The designed geometry of Kontoblick's windows, in twips (left, top, width,
// height), each relative to its container.
#pragma once

#include "marelkon/Twips.h"

namespace kontoblick::design {

using marelkon::TwipsRect;

// Main window: client area 9375 x 6225.
inline constexpr int kMainWidth = 9375;
inline constexpr int kMainHeight = 6225;
inline constexpr TwipsRect kFrame2{60, 60, 9255, 3195};
inline constexpr TwipsRect kList{120, 240, 9015, 2415};
inline constexpr TwipsRect kFrame4{120, 2760, 9015, 315};
inline constexpr TwipsRect kFrame3{60, 3360, 9255, 1515};
inline constexpr TwipsRect kLog{120, 240, 9015, 1095};
inline constexpr TwipsRect kFrame6{60, 4980, 3195, 855};
inline constexpr TwipsRect kTickBar{0, 0, 3015, 375};
inline constexpr TwipsRect kImage1{0, 480, 3000, 375};
inline constexpr TwipsRect kFrame5{3660, 4980, 5655, 855};
inline constexpr TwipsRect kStatusBar{0, 5910, 9375, 315};

struct ButtonDesign {
    int index;
    const char* caption;
    TwipsRect rect;
};

// Btn 0, 1, 20, 21, 22 in Frame5 (height 375).
inline constexpr ButtonDesign kMainButtons[] = {
    {0, "Bei &POP3-Server anmelden", {0, 0, 3015, 375}},
    {1, "Markierte Mails &löschen", {0, 480, 3015, 375}},
    {20, "&Info", {3420, 0, 1035, 375}},
    {21, "&Hilfe", {4560, 0, 1095, 375}},
    {22, "&Ende", {3420, 480, 2235, 375}},
};

// Btn 2 to 6 in Frame4 (height 300, small Arial font).
inline constexpr ButtonDesign kSelectionButtons[] = {
    {6, "Mar&kierung löschen", {0, 0, 1575, 300}},
    {5, "Auswahl der &Markierung hinzufügen", {1620, 0, 2775, 300}},
    {2, "Aus&wahl löschen", {4440, 0, 1455, 300}},
    {3, "&Alle auswählen", {5940, 0, 1335, 300}},
    {4, "Auswahl &umkehren", {7320, 0, 1695, 300}},
};

// List columns 1 to 6 (7 to 9 are hidden).
inline constexpr int kColumnWidths[] = {600, 1440, 1440, 3000, 1440, 800};

// Log-on dialog: client area 4695 x 2415.
inline constexpr int kLoginWidth = 4695;
inline constexpr int kLoginHeight = 2415;
inline constexpr TwipsRect kServerLabel{120, 180, 1575, 315};
inline constexpr TwipsRect kMailboxLabel{120, 780, 1575, 315};
inline constexpr TwipsRect kPasswordLabel{120, 1260, 1575, 315};
inline constexpr TwipsRect kServerField{1680, 180, 2895, 315};
inline constexpr TwipsRect kMailboxField{1680, 780, 2895, 315};
inline constexpr TwipsRect kPasswordField{1680, 1260, 2895, 315};
inline constexpr TwipsRect kLoginOk{3480, 1860, 1095, 435};
inline constexpr TwipsRect kLoginCancel{2280, 1860, 1095, 435};
inline constexpr TwipsRect kLoginInfo{120, 1860, 1095, 435};

// Preview window: client area 8910 x 5760.
inline constexpr int kPreviewWidth = 8910;
inline constexpr int kPreviewHeight = 5760;
inline constexpr TwipsRect kBodyText{120, 120, 8655, 4995};
inline constexpr TwipsRect kPreviewOk{3840, 5280, 1215, 375};

} // namespace kontoblick::design
