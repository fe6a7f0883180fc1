#pragma once

#include <QString>

class QWidget;

namespace window {

// Icon and button codes of AfiseazaMesaj, and the answers it returns.
inline constexpr int kIconError = 16;
inline constexpr int kIconQuestion = 32;
inline constexpr int kIconInformation = 64;
inline constexpr int kButtonsOk = 0;
inline constexpr int kButtonsYesNo = 4;
// Added to kButtonsYesNo: "Nu" is the answer under Enter rather than "Da".
inline constexpr int kDefaultSecondButton = 256;
inline constexpr short kAnswerOk = 1;
inline constexpr short kAnswerYes = 6;
inline constexpr short kAnswerNo = 7;

// The message box every message of the module goes through; tests put a scripted answerer in its
// place.
class Mesaje
{
public:
    virtual ~Mesaje() = default;
    virtual short AfiseazaMesaj(const QString &text, int icon, int buttons, const QString &title,
                                int x, int y) = 0;
};

// The real one: a modal QMessageBox over the given parent.
class MesajeBox : public Mesaje
{
public:
    explicit MesajeBox(QWidget *parent = nullptr) : m_parent(parent) {}
    short AfiseazaMesaj(const QString &text, int icon, int buttons, const QString &title, int x,
                        int y) override;

private:
    QWidget *m_parent;
};

} // namespace window
