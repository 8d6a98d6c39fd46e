// Seam: message box and input box.
//
// Styles and answers are the platform numbers the programs use: the button
// set in the low bits, the icon in 16/32/48/64, the default button in 256.
// Message boxes carry the program's display name as their title.
#pragma once

#include "marelkon/Services.h"

#include <QString>

#include <optional>

namespace marelkon {

namespace MessageStyle {
inline constexpr int kOkOnly = 0;
inline constexpr int kOkCancel = 1;
inline constexpr int kYesNoCancel = 3;
inline constexpr int kYesNo = 4;
inline constexpr int kButtonMask = 0x0F;
inline constexpr int kCritical = 16;
inline constexpr int kQuestion = 32;
inline constexpr int kExclamation = 48;
inline constexpr int kInformation = 64;
inline constexpr int kIconMask = 0x70;
inline constexpr int kDefaultButton2 = 256;
} // namespace MessageStyle

namespace MessageAnswer {
inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;
inline constexpr int kYes = 6;
inline constexpr int kNo = 7;
} // namespace MessageAnswer

class Dialogs {
public:
    static constexpr const char* kSeamName = "Dialogs";
    virtual ~Dialogs() = default;

    // Shows `text` (line ends CR, LF or CR LF) with the buttons and icon of
    // `style`; returns the answer (MessageAnswer). Closing the box without a
    // button gives Cancel where there is one, else No, else OK.
    virtual int MessageBox(const QString& text, int style) = 0;

    // Asks for one line of text; nothing when the user cancels.
    virtual std::optional<QString> InputBox(const QString& prompt, const QString& title,
                                            const QString& defaultText) = 0;

    virtual void Beep() = 0;
};

template <>
Dialogs* DefaultService<Dialogs>();

// Service<Dialogs>().MessageBox(text, style).
int MessageBox(const QString& text, int style = MessageStyle::kOkOnly);

} // namespace marelkon
