// The window's keyboard chain: which control each key leads to from each control.
#include "window/RptStoc.h"

#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace window {

// Maps a Qt key to the small code that every key table below switches on. Tab and Backtab both
// give 9, and Return and Enter both give 13, so a table cannot tell those pairs apart. Any key not
// listed gives 0, which falls to the table's default branch: passed on by some tables and
// swallowed by others.
int keyCode(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Delete:
        return 46;
    default:
        return 0;
    }
}

void RptStoc::watchKeys()
{
    // Each control in this table is routed to one key table. A control missing from it gets no key
    // handling from this file.
    m_keyHandlers = {
        {cmbTipRaport, &RptStoc::keyTipRaport},
        {Deladata, &RptStoc::keyDeladata},
        {Ladata, &RptStoc::keyLadata},
        {cmbGrDAta, &RptStoc::keyGrDAta},
        {cmbDepozit, &RptStoc::keyDepozit},
        {CmbValuta, &RptStoc::keyValuta},
        {cmbSelectie, &RptStoc::keySelectie},
        {cmbComparatie, &RptStoc::keyComparatie},
        {chkLohn, &RptStoc::keyLohn},
        {chkMatrice, &RptStoc::keyMatrice},
        {cmbCifraMatrice, &RptStoc::keyCifraMatrice},
        {Raport, &RptStoc::keyRaport},
        {cmbVizual, &RptStoc::keyVizual},
        {ckkExport, &RptStoc::keyExport},
        {cmdExit, &RptStoc::keyExit},
        {cmdViz, &RptStoc::keyViz},
        {Command1, &RptStoc::keyCommand1},
        {lstDeSel, &RptStoc::keyDeSel},
        {lstSel, &RptStoc::keySel},
        {cmdNew, &RptStoc::keyNew},
        {cmdNewAll, &RptStoc::keyNewAll},
        {cmdREmove, &RptStoc::keyREmove},
        {cmdREmoveAll, &RptStoc::keyREmoveAll},
    };
    for (const auto &[control, handler] : m_keyHandlers)
        control->installEventFilter(this);
    // Events that land on a list's inner scroll area reach its viewport, not the list itself, so
    // both lists' viewports are watched as well.
    lstDeSel->viewport()->installEventFilter(this);
    lstSel->viewport()->installEventFilter(this);
}

// Key tables of the controls that are not filter fields. Each returns true when it swallows the
// key.

bool RptStoc::keyTipRaport(int code)
{
    // Up is swallowed only on item 0, and Down only on item 1, so at those items the combo does
    // not move. Left is always swallowed. Escape asks for confirmation and then still passes the
    // key on.
    const int index = cmbTipRaport->currentIndex();
    switch (code) {
    case 13:
    case 9:
    case 39:
        focusTo(Deladata);
        return true;
    case 27:
        ConfirmaIesire();
        return false;
    case 38:
        return index == 0;
    case 40:
        return index == 1;
    case 37:
        return true;
    default:
        return false;
    }
}

// Walks the chain one step backward and returns nullptr for a control that has no predecessor
// here. The two combos after the filter fields step back into those fields: txtCodClient and
// txtCodAgent.
QWidget *RptStoc::previousInChain(QObject *control) const
{
    // The exact reverse of the forward keys, Tab and Enter, of the tables below.
    if (control == Deladata)
        return cmbTipRaport;
    if (control == Ladata)
        return Deladata;
    if (control == cmbGrDAta)
        return Ladata;
    if (control == cmbDepozit)
        return txtCodClient;
    if (control == CmbValuta)
        return txtCodAgent;
    if (control == cmbSelectie)
        return CmbValuta;
    if (control == chkLohn)
        return cmbSelectie;
    if (control == lstDeSel)
        return chkLohn;
    // An empty lstDeSel is skipped, mirroring keyLohn, which jumps straight to lstSel when
    // lstDeSel has no items.
    if (control == lstSel)
        return lstDeSel->count() > 0 ? static_cast<QWidget *>(lstDeSel) : chkLohn;
    if (control == cmbComparatie)
        return lstSel;
    // A disabled cmbComparatie is skipped. This matches afterSel, so forward and backward moves
    // agree.
    if (control == chkMatrice)
        return cmbComparatie->isEnabled() ? static_cast<QWidget *>(cmbComparatie) : lstSel;
    if (control == cmbCifraMatrice)
        return chkMatrice;
    if (control == Raport)
        return beforeRaport();
    if (control == cmbVizual)
        return Raport;
    if (control == ckkExport)
        return cmbVizual;
    if (control == cmdExit)
        return ckkExport;
    // All four add/remove buttons step back to the source list, whichever one holds focus.
    if (control == cmdNew || control == cmdNewAll || control == cmdREmove ||
        control == cmdREmoveAll)
        return lstDeSel;
    // The top strip and the report view make a ring, so that no key traps the user on the strip.
    if (control == Command1)
        return cmdViz;
    if (control == cmdViz)
        return viewerShown() ? CRW : nullptr;
    return nullptr;
}

bool RptStoc::viewerShown() const
{
    // True only when frmEnable is hidden and the CRW viewer is visible. When the viewer is not
    // shown, cmdViz has no predecessor and Command1's Tab returns to the filters.
    return frmEnable->isHidden() && CRW->isVisible();
}

bool RptStoc::keyCommand1(int code)
{
    // Command1 ends the top strip: on into the report, or to the start of the filters.
    if (code == 9) {
        focusTo(viewerShown() ? CRW : cmbTipRaport);
        return true;
    }
    // Escape on the top strip is as often meant for the report below: leaving is not the default.
    if (code == 27) {
        ConfirmaIesire(true);
        return true;
    }
    // Other keys pass to the button itself.
    return false;
}

// Always returns true, so Backtab is swallowed either way. If the picker rejects its pending date,
// focus simply stays on it.
bool RptStoc::backTab(QObject *control)
{
    // A date typed and not yet read is read before the focus leaves it.
    if (auto *picker = qobject_cast<DatePicker *>(control); picker && !picker->commit())
        return true;
    focusTo(previousInChain(control));
    return true;
}

bool RptStoc::keyDeladata(int code)
{
    // Enter and Tab first commit the typed date. A failed commit swallows the key and keeps focus
    // here, so an unreadable date is never left behind.
    if ((code == 13 || code == 9) && !Deladata->commit())
        return true;
    if (code == 13 || code == 9) {
        focusTo(Ladata);
        return true;
    }
    if (code == 27)
        ConfirmaIesire();
    return false;
}

// Follows the same commit-then-move rule as keyDeladata, moving on to cmbGrDAta.
bool RptStoc::keyLadata(int code)
{
    if ((code == 13 || code == 9) && !Ladata->commit())
        return true;
    if (code == 13 || code == 9) {
        focusTo(cmbGrDAta);
        return true;
    }
    if (code == 27)
        ConfirmaIesire();
    return false;
}

bool RptStoc::keyGrDAta(int code)
{
    // Down leaves only from the last item. For example, with 3 items, Down at index 2 goes to
    // txtProducator, while Down at index 1 passes to the combo. Up is not handled, so the combo
    // moves itself.
    const bool atLast = cmbGrDAta->currentIndex() == cmbGrDAta->count() - 1;
    if ((code == 40 && atLast) || code == 9 || code == 13 || code == 39) {
        focusTo(txtProducator);
        return true;
    }
    if (code == 27) {
        ConfirmaIesire();
        return false;
    }
    if (code == 37) {
        focusTo(Ladata);
        return true;
    }
    return false;
}

bool RptStoc::keyDepozit(int code)
{
    // cmbDepozit is driven by row. Up above row 0 is done here by hand, Up at row 0 leaves
    // backward, and Delete resets to row 0. With 4 rows, Down at row 3 goes to txtCodAgent, and
    // Down at row 2 passes to the control.
    const int index = cmbDepozit->currentRow();
    if ((code == 40 && index == cmbDepozit->count() - 1) || code == 13 || code == 9 || code == 39) {
        focusTo(txtCodAgent);
        return true;
    }
    if ((code == 38 && index == 0) || code == 37) {
        focusTo(txtCodClient);
        return true;
    }
    if (code == 38 && index > 0) {
        cmbDepozit->setCurrentRow(index - 1);
        return true;
    }
    if (code == 46) {
        cmbDepozit->setCurrentRow(0);
        return true;
    }
    if (code == 27)
        ConfirmaIesire();
    return false;
}

bool RptStoc::keyValuta(int code)
{
    // Follows the usual combo pattern: Down on the last item or a forward key leaves forward, and
    // Up on the first item or Left leaves backward. Every other key reaches the combo.
    const int index = CmbValuta->currentIndex();
    if ((code == 40 && index == CmbValuta->count() - 1) || code == 9 || code == 13 || code == 39) {
        focusTo(cmbSelectie);
        return true;
    }
    if ((code == 38 && index == 0) || code == 37) {
        focusTo(txtCodAgent);
        return true;
    }
    if (code == 27)
        ConfirmaIesire();
    return false;
}

bool RptStoc::keySelectie(int code)
{
    const int index = cmbSelectie->currentIndex();
    if ((code == 40 && index == cmbSelectie->count() - 1) || code == 9 || code == 13 ||
        code == 39) {
        focusTo(chkLohn);
        return true;
    }
    if ((code == 38 && index == 0) || code == 37) {
        focusTo(CmbValuta);
        return true;
    }
    if (code == 27)
        ConfirmaIesire();
    return false;
}

bool RptStoc::keyComparatie(int code)
{
    // The forward move skips whichever of chkMatrice and cmbCifraMatrice is disabled, through
    // afterComparatie.
    const int index = cmbComparatie->currentIndex();
    if ((code == 40 && index == cmbComparatie->count() - 1) || code == 9 || code == 13 ||
        code == 39) {
        focusTo(afterComparatie());
        return true;
    }
    if ((code == 38 && index == 0) || code == 37) {
        focusTo(lstSel);
        return true;
    }
    if (code == 27)
        ConfirmaIesire();
    return false;
}

QWidget *RptStoc::afterSel() const
{
    // Forward helpers chain so that disabled controls are skipped. For example, with cmbComparatie
    // disabled, chkMatrice enabled and cmbCifraMatrice disabled, afterSel returns chkMatrice, and
    // afterMatrice returns Raport.
    return cmbComparatie->isEnabled() ? static_cast<QWidget *>(cmbComparatie) : afterComparatie();
}

QWidget *RptStoc::afterComparatie() const
{
    return chkMatrice->isEnabled() ? static_cast<QWidget *>(chkMatrice) : afterMatrice();
}

QWidget *RptStoc::afterMatrice() const
{
    return cmbCifraMatrice->isEnabled() ? static_cast<QWidget *>(cmbCifraMatrice) : Raport;
}

// Mirrors the forward helpers in reverse. With all three optional controls disabled, the step back
// from Raport lands on lstSel.
QWidget *RptStoc::beforeRaport() const
{
    if (cmbCifraMatrice->isEnabled())
        return cmbCifraMatrice;
    if (chkMatrice->isEnabled())
        return chkMatrice;
    return cmbComparatie->isEnabled() ? static_cast<QWidget *>(cmbComparatie) : lstSel;
}

bool RptStoc::keyMatrice(int code)
{
    // Unlike the combos, Escape is swallowed here, and Down counts as a forward key. Keys such as
    // Space pass to the check box.
    switch (code) {
    case 27:
        ConfirmaIesire();
        return true;
    case 37:
    case 38:
        focusTo(previousInChain(chkMatrice));
        return true;
    case 13:
    case 9:
    case 39:
    case 40:
        focusTo(afterMatrice());
        return true;
    default:
        return false;
    }
}

bool RptStoc::keyCifraMatrice(int code)
{
    const int index = cmbCifraMatrice->currentIndex();
    if ((code == 40 && index == cmbCifraMatrice->count() - 1) || code == 9 || code == 13 ||
        code == 39) {
        focusTo(Raport);
        return true;
    }
    if ((code == 38 && index == 0) || code == 37) {
        focusTo(chkMatrice);
        return true;
    }
    if (code == 27)
        ConfirmaIesire();
    return false;
}

bool RptStoc::keyLohn(int code)
{
    // Left and Down both lead to cmbSelectie. Forward keys skip an empty lstDeSel.
    switch (code) {
    case 27:
        ConfirmaIesire();
        return true;
    case 37:
    case 40:
        focusTo(cmbSelectie);
        return true;
    case 13:
    case 9:
    case 39:
        focusList(lstDeSel->count() > 0 ? lstDeSel : lstSel);
        return true;
    default:
        return false;
    }
}

bool RptStoc::keyRaport(int code)
{
    // Enter clicks the button here. Space is passed on so the button handles it itself. Every
    // other unlisted key, including code 0, is swallowed.
    switch (code) {
    case 9:
    case 39:
    case 40:
        focusTo(cmbVizual);
        return true;
    case 13:
        Raport->click();
        return true;
    case 32:
        return false;
    case 27:
        ConfirmaIesire();
        return true;
    case 37:
    case 38:
        focusTo(beforeRaport());
        return true;
    default:
        return true;
    }
}

// Uses the same layout as keyRaport: forward to ckkExport, back to Raport.
bool RptStoc::keyVizual(int code)
{
    switch (code) {
    case 9:
    case 39:
    case 40:
        focusTo(ckkExport);
        return true;
    case 13:
        cmbVizual->click();
        return true;
    case 32:
        return false;
    case 27:
        ConfirmaIesire();
        return true;
    case 37:
    case 38:
        focusTo(Raport);
        return true;
    default:
        return true;
    }
}

bool RptStoc::keyExport(int code)
{
    // Enter and Space both pass to the control. Every other unlisted key is swallowed.
    switch (code) {
    case 9:
    case 39:
    case 40:
        focusTo(cmdExit);
        return true;
    case 13:
    case 32:
        return false;
    case 27:
        ConfirmaIesire();
        return true;
    case 37:
    case 38:
        focusTo(cmbVizual);
        return true;
    default:
        return true;
    }
}

bool RptStoc::keyExit(int code)
{
    // cmdExit ends the forward chain. Tab, Right and Down fall to the default branch and are
    // swallowed, so focus does not move past it.
    switch (code) {
    case 13:
        cmdExit->click();
        return true;
    case 32:
        return false;
    case 27:
        ConfirmaIesire();
        return true;
    case 37:
    case 38:
        focusTo(ckkExport);
        return true;
    default:
        return true;
    }
}

bool RptStoc::keyViz(int code)
{
    // Every arrow key and Tab lead to Command1. Together with keyCommand1, this forms the ring
    // with the report view. Like Command1, Escape here calls ConfirmaIesire(true).
    switch (code) {
    case 27:
        ConfirmaIesire(true);
        return true;
    case 37:
    case 38:
    case 9:
    case 39:
    case 40:
        focusTo(Command1);
        return true;
    case 13:
        cmdViz->click();
        return true;
    case 32:
        return false;
    default:
        return true;
    }
}

bool RptStoc::keyDeSel(int code)
{
    // Space adds a field. Up and Down pass to the list, and Escape asks for confirmation and then
    // passes the key on.
    switch (code) {
    case 32:
        AdaugaCamp();
        return true;
    case 39:
    case 9:
    case 13:
        focusTo(lstSel);
        return true;
    case 37:
        focusTo(chkLohn);
        return true;
    case 27:
        ConfirmaIesire();
        return false;
    default:
        return false;
    }
}

bool RptStoc::keySel(int code)
{
    // Space removes a field. Left steps back, skipping an empty lstDeSel.
    switch (code) {
    case 32:
        ScoateCamp();
        return true;
    case 39:
    case 9:
    case 13:
        focusTo(afterSel());
        return true;
    case 37:
        focusTo(lstDeSel->count() > 0 ? static_cast<QWidget *>(lstDeSel) : chkLohn);
        return true;
    case 27:
        ConfirmaIesire();
        return false;
    default:
        return false;
    }
}

bool RptStoc::keyFieldButton(int code)
{
    // Left goes to the source list, and Right or Tab to the target list. Returning true for every
    // code also swallows Escape and any other key on these buttons.
    if (code == 37)
        focusTo(lstDeSel);
    else if (code == 39 || code == 9)
        focusTo(lstSel);
    return true;
}

bool RptStoc::keyNew(int code)
{
    // The four buttons form a vertical run: cmdNew, cmdNewAll, cmdREmove, cmdREmoveAll. cmdNew has
    // no Up, so Up falls to keyFieldButton and is swallowed.
    if (code == 32 || code == 13)
        AdaugaCamp();
    else if (code == 40)
        focusTo(cmdNewAll);
    else
        return keyFieldButton(code);
    return true;
}

bool RptStoc::keyNewAll(int code)
{
    if (code == 32 || code == 13)
        AdaugaToateCampurile();
    else if (code == 38)
        focusTo(cmdNew);
    else if (code == 40)
        focusTo(cmdREmove);
    else
        return keyFieldButton(code);
    return true;
}

bool RptStoc::keyREmove(int code)
{
    if (code == 32 || code == 13)
        ScoateCamp();
    else if (code == 38)
        focusTo(cmdNewAll);
    else if (code == 40)
        focusTo(cmdREmoveAll);
    else
        return keyFieldButton(code);
    return true;
}

bool RptStoc::keyREmoveAll(int code)
{
    // There is no Down from the last button, so Down falls to keyFieldButton and is swallowed.
    if (code == 32 || code == 13)
        ScoateToateCampurile();
    else if (code == 38)
        focusTo(cmdREmove);
    else
        return keyFieldButton(code);
    return true;
}

} // namespace window
