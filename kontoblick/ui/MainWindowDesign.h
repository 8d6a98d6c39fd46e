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

// Log-on dialog: the account and provider rows above the designed server,
// mailbox and password rows; the method and APOP below them.
inline constexpr int kLoginWidth = 5415;
inline constexpr int kLoginHeight = 5100;
inline constexpr int kLoginLabelLeft = 120;
inline constexpr int kLoginLabelWidth = 1575;
inline constexpr int kLoginFieldLeft = 1680;
inline constexpr int kLoginFieldWidth = 3615;
inline constexpr int kLoginRowHeight = 330;
inline constexpr int kAccountRow = 180;
inline constexpr int kNameRow = 600;
inline constexpr int kProviderRow = 1020;
inline constexpr TwipsRect kHint{120, 1440, 5175, 735};
inline constexpr int kServerRow = 2265;
inline constexpr int kMailboxRow = 2685;
inline constexpr int kMethodRow = 3105;
inline constexpr int kPasswordRow = 3525;
inline constexpr TwipsRect kApop{1680, 3945, 3615, 330};
inline constexpr TwipsRect kLoginOk{4200, 4485, 1095, 435};
inline constexpr TwipsRect kLoginCancel{3000, 4485, 1095, 435};
inline constexpr TwipsRect kLoginInfo{120, 4485, 1095, 435};
inline constexpr TwipsRect kLoginRemove{1320, 4485, 1575, 435};

// Preview window: client area 8910 x 5760.
inline constexpr int kPreviewWidth = 8910;
inline constexpr int kPreviewHeight = 5760;
inline constexpr TwipsRect kBodyText{120, 120, 8655, 4995};
inline constexpr TwipsRect kPreviewOk{3840, 5280, 1215, 375};

} // namespace kontoblick::design
