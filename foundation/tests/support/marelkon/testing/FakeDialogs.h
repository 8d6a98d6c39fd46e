// Dialogs for tests: records every box and answers from a script.
#pragma once

#include "marelkon/Dialogs.h"

#include <QList>
#include <QString>

#include <deque>
#include <optional>

namespace marelkon::testing {

class FakeDialogs final : public Dialogs {
public:
    struct Shown {
        QString text;
        int style = 0;
    };

    // Answers for the next message boxes, in order. Without one a box answers
    // with its first button (OK or Yes).
    void QueueAnswer(int answer) { answers_.push_back(answer); }
    // Answers for the next input boxes; nothing stands for Cancel.
    void QueueInput(std::optional<QString> input) { inputs_.push_back(std::move(input)); }

    int MessageBox(const QString& text, int style) override {
        messages.append({text, style});
        if (!answers_.empty()) {
            const int answer = answers_.front();
            answers_.pop_front();
            return answer;
        }
        switch (style & MessageStyle::kButtonMask) {
        case MessageStyle::kYesNo:
        case MessageStyle::kYesNoCancel:
            return MessageAnswer::kYes;
        default:
            return MessageAnswer::kOk;
        }
    }

    std::optional<QString> InputBox(const QString& prompt, const QString& title,
                                    const QString& defaultText) override {
        inputBoxes.append({prompt, title, defaultText});
        if (inputs_.empty()) {
            return std::nullopt;
        }
        auto input = inputs_.front();
        inputs_.pop_front();
        return input;
    }

    void Beep() override { ++beeps; }

    struct AskedInput {
        QString prompt;
        QString title;
        QString defaultText;
    };

    QList<Shown> messages;
    QList<AskedInput> inputBoxes;
    int beeps = 0;

private:
    std::deque<int> answers_;
    std::deque<std::optional<QString>> inputs_;
};

} // namespace marelkon::testing
