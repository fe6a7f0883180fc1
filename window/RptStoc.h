#pragma once

#include "lookup/FilterPanel.h"
#include "mesaje/Mesaje.h"
#include "window/DatePicker.h"

#include <QCheckBox>
#include <QDateTime>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

class QComboBox;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class QTableView;

namespace db {
class Connection;
class Recordset;
} // namespace db

namespace window {

// Stands where the report viewer will sit; the viewer takes its place through RptStoc::setViewer.
class CrwPlaceholder : public QWidget
{
    Q_OBJECT
public:
    explicit CrwPlaceholder(QWidget *parent = nullptr);
};

// A check box the program can lock: while locked the user cannot tick or untick it, the program
// can.
class LockableCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;
    void setLocked(bool locked);
    bool isLocked() const { return m_locked; }

protected:
    void nextCheckState() override;
    // A locked box is drawn as a disabled one, though it keeps the focus and its keys.
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_locked = false;
};

// The module's one window: the viewer behind, the filter panel in front, the lookup panel on top.
// It is also the host of the filter fields' controller (lookup::FilterPanel), which attaches to its
// controls by name.
//
// Every control's objectName is its documented name. The label array Label1(n) is named
// "Label1_<n>" (Label1_16 is "Producator:").
class RptStoc : public QWidget, public lookup::Host
{
    Q_OBJECT
public:
    // Without a message box the window makes its own MesajeBox at start-up.
    explicit RptStoc(Mesaje *mesaje = nullptr, QWidget *parent = nullptr);
    ~RptStoc() override;

    // Start-up: shows the window, reads the accounting year and fills every list. Database and
    // conversion errors pass to the caller; what was done before them stays done.
    void Incarca(const QDateTime &DataProgram, const QString &Soc);

    void setPriza(db::Connection *priza) { Priza = priza; }

    // Busy state while a report runs, and back to idle with the report view shown.
    void ArataAsteptare();
    void AscundeAsteptare();

    // Asks before leaving; Yes unloads the window and ends the process. noUnderEnter puts "Nu"
    // under Enter, where Escape is as likely meant for something else.
    void ConfirmaIesire(bool noUnderEnter = false);

    // A fresh work recordset; its user opens it, then closes and releases it.
    void PregatesteRs();

    // Moves of the grouping fields between the available and the chosen list.
    void AdaugaCamp();
    void ScoateCamp();
    void AdaugaToateCampurile();
    void ScoateToateCampurile();

    // What an unload does: by default the process ends at once with exit code 0.
    void setUnloadAction(std::function<void()> action) { m_unloadAction = std::move(action); }
    // Unloads the window without asking (also what closing it through its frame does).
    void unload();

    // The viewer takes the placeholder's place, with its geometry and stacking.
    void setViewer(QWidget *viewer);

    // The message box; made at start-up unless one was given.
    Mesaje &mesaje();

    // lookup::Host: what the filter fields' controller asks of the window.
    db::Connection &connection() override;
    QString companyPrefix() override { return Soc; }
    window::Mesaje &messages() override { return mesaje(); }
    void confirmExit() override { ConfirmaIesire(); }
    void unloadWindow() override { unload(); }

    // Window state read and written by the lookups and the report flow.
    db::Connection *Priza = nullptr;
    QString Soc;
    std::unique_ptr<db::Recordset> RsLucru;
    bool RaportAfisat = false;
    bool EroareRaport = false;

    // The filter fields' controller: their changed flags and the four chosen codes
    // (CodProducatorSel, CodProdusSel, CodClientSel, CodAgentSel) live there.
    lookup::FilterPanel &filtre() { return *m_filtre; }

    // The controls, by their documented names.
    QWidget *CRW = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *cmdViz = nullptr;
    QFrame *frmEnable = nullptr;
    QFrame *fraMesaj = nullptr;
    QLabel *Label2 = nullptr;
    QGroupBox *frmProduse = nullptr;
    QLineEdit *txtProducator = nullptr;
    QComboBox *cmbCategorie = nullptr;
    QLineEdit *txtTipProdus = nullptr;
    QLineEdit *txtGrupaProdus = nullptr;
    QLineEdit *txtSubGrupaProdus = nullptr;
    QLineEdit *txtCodProdus = nullptr;
    QGroupBox *frmClient = nullptr;
    QLineEdit *txtTipClient = nullptr;
    QLineEdit *txtCodClient = nullptr;
    QLineEdit *txtCatClient = nullptr;
    QGroupBox *Frame1 = nullptr;
    QListWidget *cmbDepozit = nullptr;
    QLineEdit *txtCodAgent = nullptr;
    QComboBox *CmbValuta = nullptr;
    QComboBox *cmbSelectie = nullptr;
    LockableCheckBox *chkLohn = nullptr;
    QGroupBox *frmFiltrre = nullptr;
    QListWidget *lstDeSel = nullptr;
    QPushButton *cmdNew = nullptr;
    QPushButton *cmdNewAll = nullptr;
    QPushButton *cmdREmove = nullptr;
    QPushButton *cmdREmoveAll = nullptr;
    QListWidget *lstSel = nullptr;
    QComboBox *cmbTipRaport = nullptr;
    DatePicker *Deladata = nullptr;
    DatePicker *Ladata = nullptr;
    QComboBox *cmbGrDAta = nullptr;
    // The window the summary's figures are set beside; only summaries compare.
    QComboBox *cmbComparatie = nullptr;
    // A summary laid out as a matrix, and the figure its cells show; neither with a detailed
    // report or a comparison.
    QCheckBox *chkMatrice = nullptr;
    QComboBox *cmbCifraMatrice = nullptr;
    QPushButton *Raport = nullptr;
    QPushButton *cmbVizual = nullptr;
    QCheckBox *ckkExport = nullptr;
    QPushButton *cmdExit = nullptr;
    QGroupBox *fraGrid = nullptr;
    QTableView *Grid = nullptr;
    // Holds frmEnable and scrolls it when the window is smaller than the panel; shown and hidden
    // with it.
    QScrollArea *formScroll = nullptr;

signals:
    // A click on Raport: the report request, wired by the report flow.
    void cerereRaport();
    // A click on Command1 while no lookup is open: printer setup, wired by the printing code.
    void cerereSetareImprimanta();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void buildTabOrder();
    void placeFormScroll();
    void connectClicks();
    void watchKeys();

    void onSelectieChanged();
    void onVizualClick();
    void onVizClick();
    void onCommand1Click();

    // Gives the focus to a control that can take it; otherwise the focus stays where it is.
    void focusTo(QWidget *target);
    void focusList(QListWidget *list);
    // Shift+Tab: the control a forward key of the chain comes from; null where the chain starts.
    QWidget *previousInChain(QObject *control) const;
    bool backTab(QObject *control);
    // Makes the row current in a list that has lost an item there: the item now in its place, or
    // the last one.
    static void keepPlace(QListWidget *list, int row);

    // Key handlers of the controls that are not filter fields: true when the key is swallowed.
    using KeyHandler = bool (RptStoc::*)(int code);
    bool keyTipRaport(int code);
    bool keyDeladata(int code);
    bool keyLadata(int code);
    bool keyGrDAta(int code);
    bool keyDepozit(int code);
    bool keyValuta(int code);
    bool keySelectie(int code);
    bool keyComparatie(int code);
    bool keyLohn(int code);
    bool keyMatrice(int code);
    bool keyCifraMatrice(int code);
    // The matrix's choice is open only to a summary without a comparison, its figure only once
    // it is ticked.
    void updateMatrixChoice();
    // The chain past lstSel skips the controls that are disabled.
    QWidget *afterSel() const;
    QWidget *afterComparatie() const;
    QWidget *afterMatrice() const;
    QWidget *beforeRaport() const;
    bool keyRaport(int code);
    bool keyVizual(int code);
    bool keyExport(int code);
    bool keyExit(int code);
    bool keyViz(int code);
    bool keyCommand1(int code);
    // The report view: the panel hidden and the viewer there to take the keys.
    bool viewerShown() const;
    bool keyDeSel(int code);
    bool keySel(int code);
    bool keyNew(int code);
    bool keyNewAll(int code);
    bool keyREmove(int code);
    bool keyREmoveAll(int code);
    bool keyFieldButton(int code);

    Mesaje *m_mesaje = nullptr;
    std::unique_ptr<lookup::FilterPanel> m_filtre;
    std::unique_ptr<Mesaje> m_ownMesaje;
    std::function<void()> m_unloadAction;
    std::map<QObject *, KeyHandler> m_keyHandlers;
    bool m_inDoubleClick = false;
};

// The statement start-up fills cmbDepozit from: each warehouse's code, " - ", its name.
QString depoziteStatement();
// The currencies CmbValuta offers after "Lei": the columns of [Curs Valutar] from the third on,
// except one named exactly "Validat".
QStringList currencyColumns(const db::Recordset &rates);

// The key codes the window's key tables speak of, from a Qt key event (0 for any other key).
int keyCode(int qtKey);

} // namespace window
