// What an about box says and where it opens; the window itself is built by
// the widgets library from these.
#pragma once

#include "marelkon/ProgramIdentity.h"
#include "marelkon/Twips.h"

#include <QString>

namespace marelkon {

enum class AboutVariant {
    Freeware,        // Kontoblick, Funkstille
    SpecialTarnpost, // Tarnpost: shorter window, its own terms
};

struct AboutLayout {
    int clientWidth = 0;
    int clientHeight = 0;
    TwipsRect banner;
    TwipsRect text;
    int lineLeft = 0;
    int lineRight = 0;
    int lineY = 0;
    TwipsRect updateButton; // Btn 1
    TwipsRect mailButton;   // Btn 0
    TwipsRect closeButton;  // Btn 3
    QString updateCaption;
    QString mailCaption;
    QString closeCaption;
};

[[nodiscard]] const AboutLayout& AboutLayoutFor(AboutVariant variant);

// "Info über " + display name.
[[nodiscard]] QString AboutCaption(const ProgramIdentity& program);

// The paragraphs, joined by two CRs: name, version and description; the
// maker's notice up to `currentYear`; the terms of use; the closing words with
// the maker's host in capitals.
[[nodiscard]] QString AboutText(AboutVariant variant, const ProgramIdentity& program,
                                int currentYear);

// True when the screen (in pixels) is so small that the box opens at the
// top-left corner instead of the centre: height <= 480 or width <= 640.
[[nodiscard]] bool AboutOpensAtTopLeft(int screenWidthPixels, int screenHeightPixels);

} // namespace marelkon
