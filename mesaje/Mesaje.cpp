#include "mesaje/Mesaje.h"

#include <QMessageBox>

namespace window {

short MesajeBox::AfiseazaMesaj(const QString &text, int icon, int buttons, const QString &title,
                               int x, int y)
{
    QMessageBox box(m_parent);
    box.setWindowTitle(title);
    // A message may show a value from the database, which is never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    switch (icon) {
    case kIconError:
        box.setIcon(QMessageBox::Critical);
        break;
    case kIconQuestion:
        box.setIcon(QMessageBox::Question);
        break;
    case kIconInformation:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    if ((buttons & ~kDefaultSecondButton) == kButtonsYesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton((buttons & kDefaultSecondButton) ? QMessageBox::No : QMessageBox::Yes);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    // x and y, in twips, place the box's top-left corner on the parent when they are given.
    if ((x != 0 || y != 0) && m_parent) {
        box.adjustSize();
        box.move(m_parent->mapToGlobal(QPoint(x / 15, y / 15)));
    }
    const int pressed = box.exec();
    if (pressed == QMessageBox::Yes)
        return kAnswerYes;
    if (pressed == QMessageBox::No)
        return kAnswerNo;
    return kAnswerOk;
}

} // namespace window
