#pragma once

#include "mesaje/Mesaje.h"

#include <QList>
#include <QString>

#include <deque>

// Answers AfiseazaMesaj from a script and records every call, so no modal box blocks a test.
class ScriptedMesaje : public window::Mesaje
{
public:
    struct Call
    {
        QString text;
        int icon = 0;
        int buttons = 0;
        QString title;
        int x = 0;
        int y = 0;
    };

    // Answers given in order; when none is left, OK (1) for buttons 0 and No (7) for buttons 4.
    std::deque<short> answers;
    QList<Call> calls;

    short AfiseazaMesaj(const QString &text, int icon, int buttons, const QString &title, int x,
                        int y) override
    {
        calls.append({text, icon, buttons, title, x, y});
        if (!answers.empty()) {
            const short answer = answers.front();
            answers.pop_front();
            return answer;
        }
        return (buttons & ~window::kDefaultSecondButton) == window::kButtonsYesNo
                   ? window::kAnswerNo
                   : window::kAnswerOk;
    }
};
