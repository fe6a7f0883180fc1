/*
 * Builds the sales-report window in code: a viewer slot filling the window, two buttons on its top
 * strip, and a black panel, frmEnable, inside a scroll area, holding the filter frames, the two
 * field lists, the options and the main buttons, plus a hidden wait banner and product grid.
 * Incarca must run after construction: it fills the combos and lists from the database and bounds
 * both dates to the accounting year. The event filter sends key presses to per-control handlers,
 * keeps focus colours and turns double clicks in the field lists into moves. ArataAsteptare and
 * AscundeAsteptare switch the busy state; closing runs the unload action.
 */
#include "window/RptStoc.h"

#include "db/Connection.h"
#include "db/Error.h"
#include "db/Recordset.h"
#include "query/Comparison.h"
#include "window/FlatFieldStyle.h"
#include "window/Twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTableView>

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace window {

namespace {

const QColor kBlack(0, 0, 0);
const QColor kGreen(0, 255, 0);
// Background of the combos and field lists while they hold focus, set by eventFilter.
const QColor kFocusGrey(64, 64, 64);
// The window's own background, also behind Label2.
const QColor kFormGrey(192, 192, 192);
// Ink of every Label1_ caption.
const QColor kLabelGreen(0, 192, 0);
const QColor kRed(255, 0, 0);
// Captions of controls that take no input: the panel's dark green, dim beside the bright one.
const QColor kDisabledGreen(0, 96, 0);
const QColor kDisabledBorder(64, 64, 64);

const QString kCaption = u"Rapoart Vanzari"_s;
// AscundeAsteptare restores this text after the loading handler in RaportFlow replaces it.
const QString kWaitText = u"Asteptati va rog ! Se interogheaza baza de date ..."_s;

// Widths in twips of the two buttons on the viewer's top strip, for the resize rule.
constexpr int kCmdVizWidth = 1770;
// With kCmdVizWidth and kRightMargin, these twips widths fix where resizeEvent puts the two top
// buttons.
constexpr int kCommand1Width = 1770;
constexpr int kRightMargin = 500;

// Arial at a fractional point size, so 8.25 and 9.75 keep their quarter points.
QFont arial(double points, bool bold = false)
{
    QFont font(u"Arial"_s);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// Colours go into the palette of every group, so a disabled panel keeps its looks.
void setColours(QWidget *w, const QColor &back, const QColor &text, bool fill = true)
{
    QPalette p = w->palette();
    if (back.isValid()) {
        p.setColor(QPalette::Window, back);
        p.setColor(QPalette::Base, back);
        p.setColor(QPalette::Button, back);
    }
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::ButtonText, text);
    w->setPalette(p);
    // Fills only when asked and given a valid background; the labels pass an invalid QColor, so
    // they stay clear over the black frames.
    w->setAutoFillBackground(fill && back.isValid());
}

// Changes the background roles alone; eventFilter uses it to switch focus grey and black without
// touching the ink.
void setBackColour(QWidget *w, const QColor &back)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, back);
    p.setColor(QPalette::Base, back);
    p.setColor(QPalette::Button, back);
    w->setPalette(p);
}

// Standard colours, set explicitly so that the black panel around does not pass its own down.
void standardColours(QWidget *w)
{
    // Setting each colour to its own value marks every role as set on the widget's palette, so it
    // is not resolved against the parent's black and green.
    QPalette p = QApplication::palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            // NoRole is not a real colour role and is skipped.
            if (role != QPalette::NoRole)
                p.setColor(group, QPalette::ColorRole(role),
                           p.color(group, QPalette::ColorRole(role)));
        }
    }
    w->setPalette(p);
}

// Example: kDisabledGreen gives "0,96,0", placed inside rgb(...) in the style sheet.
QString rgbText(const QColor &c)
{
    return u"%1,%2,%3"_s.arg(c.red()).arg(c.green()).arg(c.blue());
}

// Text of a control that takes no input is dimmed, so a busy or locked panel reads as such.
void dimWhenDisabled(QWidget *w)
{
    QPalette p = w->palette();
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, kDisabledGreen);
    w->setPalette(p);
}

// The selectors name the button by objectName, so the name must be set before this call, as place
// does; the sheet then reaches this button alone.
void styleBlackButton(QPushButton *button)
{
    setColours(button, kBlack, kGreen);
    dimWhenDisabled(button);
    button->setStyleSheet(
        u"QPushButton#%1 { background-color: rgb(0,0,0); color: rgb(0,255,0);"
        u" border: 2px outset rgb(128,128,128); }"
        u" QPushButton#%1:pressed { border-style: inset; }"
        u" QPushButton#%1:focus { border: 2px solid rgb(0,255,0); }"
        u" QPushButton#%1:disabled { color: rgb(%2); border: 2px solid rgb(%3); }"_s.arg(
            button->objectName(), rgbText(kDisabledGreen), rgbText(kDisabledBorder)));
}

// Object names here are Latin-1 C strings.
QString name(const char *latin1)
{
    return QString::fromLatin1(latin1);
}

// Names and positions a widget in one step and returns it with its own type, so the result can be
// stored straight into the typed members.
template <class W> W *place(W *widget, const char *objectName, QRect rect)
{
    widget->setObjectName(name(objectName));
    widget->setGeometry(rect);
    return widget;
}

void noCurrentItem(QListWidget *list)
{
    // Marks the list's current item as set, so that focusing it does not pick the first item.
    list->setCurrentIndex(QModelIndex());
}

// Clears the items and then the current index, so a later focus does not select a first item.
void clearList(QListWidget *list)
{
    list->clear();
    noCurrentItem(list);
}

// The accounting year as a 16-bit signed integer, rounded to even like the platform's conversion.
qint16 toInteger16(const QVariant &value)
{
    if (value.isNull())
        throw db::Error(94, u"Invalid use of Null"_s);
    bool ok = false;
    const double number = value.toString().trimmed().toDouble(&ok);
    if (!ok)
        throw db::Error(13, u"Type mismatch"_s);
    const int previous = std::fegetround();
    // nearbyint rounds by the current mode, so the mode is set to nearest for the call and the
    // caller's mode put back.
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(number);
    std::fesetround(previous);
    // The range is checked after rounding: 32767.4 passes as 32767, while 32767.6 rounds to 32768
    // and overflows.
    if (rounded < -32768.0 || rounded > 32767.0)
        throw db::Error(6, u"Overflow"_s);
    return qint16(rounded);
}

} // namespace

// Stands grey in the viewer's place until setViewer deletes it and puts the viewer there.
CrwPlaceholder::CrwPlaceholder(QWidget *parent) : QWidget(parent)
{
    setColours(this, QColor(128, 128, 128), kBlack);
}

void LockableCheckBox::setLocked(bool locked)
{
    // An unchanged state causes no repaint.
    if (m_locked == locked)
        return;
    m_locked = locked;
    update();
}

// A locked box is drawn with the disabled state and palette while the widget stays enabled, so it
// can still take focus.
void LockableCheckBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    if (m_locked) {
        option.state &= ~QStyle::State_Enabled;
        option.palette.setCurrentColorGroup(QPalette::Disabled);
    }
    painter.drawControl(QStyle::CE_CheckBox, option);
}

// Only the user's toggles pass through here; setChecked from code still changes a locked box, as
// onSelectieChanged does.
void LockableCheckBox::nextCheckState()
{
    if (!m_locked)
        QCheckBox::nextCheckState();
}

// The steps run in order: controls, tab order, clicks, keys, and then the filter panel, which is
// given the window after every control it works on exists.
RptStoc::RptStoc(Mesaje *mesaje, QWidget *parent) : QWidget(parent), m_mesaje(mesaje)
{
    setObjectName(u"RptStoc"_s);
    setWindowTitle(kCaption);
    setFont(arial(8.25));
    setColours(this, kFormGrey, kBlack);
    move(px(45), px(330));
    resize(px(12060), px(10215));
    m_unloadAction = [] {
        // The host is not told and nothing is released: the process simply ends.
        std::fflush(nullptr);
        std::_Exit(0);
    };

    buildControls();
    buildTabOrder();
    connectClicks();
    watchKeys();
    // A control reached by the keyboard comes into sight when the panel is scrolled.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && frmEnable->isAncestorOf(now))
            formScroll->ensureWidgetVisible(now, 8, 8);
    });
    m_filtre = std::make_unique<lookup::FilterPanel>(this, *this);
    cmbTipRaport->setFocus();
}

RptStoc::~RptStoc()
{
    // The controller watches the controls, so it goes before them.
    m_filtre.reset();
}

// The flat style is owned by the window and shared by every styled field and frame, so it lives as
// long as they do.
void RptStoc::buildControls()
{
    auto *fieldStyle = new FlatFieldStyle();
    fieldStyle->setParent(this);
    auto styleFrame = [fieldStyle](QGroupBox *frame, const QColor &caption, double points) {
        frame->setFont(arial(points, true));
        setColours(frame, kBlack, caption);
        frame->setStyle(fieldStyle);
    };
    // Created back to front, so that the stacking is CRW, Command1, cmdViz, frmEnable, fraGrid.
    CRW = place(new CrwPlaceholder(this), "CRW", twipsRect(-1440, 0, 14580, 9000));

    Command1 = place(new QPushButton(u"&Seteaza Imprimanta"_s, this), "Command1",
                     twipsRect(5640, 75, kCommand1Width, 345));
    cmdViz = place(new QPushButton(u"Filtreaza &Date"_s, this), "cmdViz",
                   twipsRect(7410, 75, kCmdVizWidth, 345));
    Command1->setFont(arial(9));
    cmdViz->setFont(arial(9));
    // The top buttons sit on the grey window, so they take the platform's own colours rather than
    // the panel's.
    standardColours(Command1);
    standardColours(cmdViz);

    // The panel keeps its design size; on a smaller screen the area around it scrolls it.
    formScroll = place(new QScrollArea(this), "formScroll", twipsRect(0, 480, 11820, 9825));
    formScroll->setFrameShape(QFrame::NoFrame);
    formScroll->setWidgetResizable(false);
    standardColours(formScroll->horizontalScrollBar());
    standardColours(formScroll->verticalScrollBar());
    // The panel has no parent until setWidget; the event filter installed on it lets the scroll
    // area follow its show and hide.
    frmEnable = place(new QFrame(), "frmEnable", twipsRect(0, 0, 11820, 9825));
    frmEnable->setFrameShape(QFrame::NoFrame);
    setColours(frmEnable, kBlack, kGreen);
    formScroll->setWidget(frmEnable);
    frmEnable->installEventFilter(this);

    // Filter fields: their keys, focus colours and cascade belong to the lookups.
    auto textBox = [fieldStyle](QWidget *parent, const char *objectName, QRect rect) {
        auto *box = place(new QLineEdit(parent), objectName, rect);
        // Each filter field takes at most 30 characters.
        box->setMaxLength(30);
        box->setFont(arial(9, true));
        setColours(box, kBlack, kGreen);
        box->setStyle(fieldStyle);
        return box;
    };
    auto comboBox = [fieldStyle](QWidget *parent, const char *objectName, QRect rect) {
        auto *combo = place(new QComboBox(parent), objectName, rect);
        combo->setEditable(false);
        combo->setFont(arial(8.25, true));
        setColours(combo, kBlack, kGreen);
        combo->setStyle(fieldStyle);
        return combo;
    };
    auto listBox = [](QWidget *parent, const char *objectName, QRect rect) {
        auto *list = place(new QListWidget(parent), objectName, rect);
        list->setFont(arial(8.25));
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setSortingEnabled(false);
        setColours(list, kBlack, kGreen);
        return list;
    };
    auto checkBox = [fieldStyle](auto *box, const char *objectName, QRect rect) {
        place(box, objectName, rect);
        box->setFont(arial(8.25));
        setColours(box, kBlack, kGreen);
        dimWhenDisabled(box);
        box->setStyle(fieldStyle);
        return box;
    };

    frmProduse = place(new QGroupBox(u"Filtrare Produse"_s, frmEnable), "frmProduse",
                       twipsRect(240, 950, 5535, 3100));
    styleFrame(frmProduse, kGreen, 9);
    txtProducator = textBox(frmProduse, "txtProducator", twipsRect(2160, 300, 3105, 360));
    cmbCategorie = comboBox(frmProduse, "cmbCategorie", twipsRect(2145, 750, 3105, 360));
    txtTipProdus = textBox(frmProduse, "txtTipProdus", twipsRect(2145, 1200, 3105, 360));
    txtGrupaProdus = textBox(frmProduse, "txtGrupaProdus", twipsRect(2145, 1650, 3105, 360));
    txtSubGrupaProdus = textBox(frmProduse, "txtSubGrupaProdus", twipsRect(2160, 2100, 3105, 360));
    txtCodProdus = textBox(frmProduse, "txtCodProdus", twipsRect(2145, 2550, 3105, 360));

    frmClient = place(new QGroupBox(u"Filtrare Clienti"_s, frmEnable), "frmClient",
                      twipsRect(5940, 950, 5325, 3100));
    styleFrame(frmClient, kGreen, 9);
    // Type, category, client from the top, each beside its own caption.
    txtTipClient = textBox(frmClient, "txtTipClient", twipsRect(1800, 700, 3105, 360));
    txtCatClient = textBox(frmClient, "txtCatClient", twipsRect(1800, 1400, 3105, 360));
    txtCodClient = textBox(frmClient, "txtCodClient", twipsRect(1800, 2100, 3105, 360));

    Frame1 = place(new QGroupBox(u"ALte Filtrari"_s, frmEnable), "Frame1",
                   twipsRect(240, 4080, 11055, 2310));
    styleFrame(Frame1, kGreen, 9);
    // A list whose items get check boxes in Incarca; readRequest takes the checked ones as the
    // warehouses.
    cmbDepozit = listBox(Frame1, "cmbDepozit", twipsRect(2100, 390, 3630, 1200));
    cmbDepozit->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    cmbDepozit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    cmbDepozit->setStyle(fieldStyle);
    txtCodAgent = textBox(Frame1, "txtCodAgent", twipsRect(2100, 1785, 3630, 360));
    CmbValuta = comboBox(Frame1, "CmbValuta", twipsRect(7650, 390, 3030, 360));
    cmbSelectie = comboBox(Frame1, "cmbSelectie", twipsRect(7650, 1087, 3030, 360));
    // A LockableCheckBox, so onSelectieChanged can lock it without greying the frame around it.
    chkLohn = checkBox(new LockableCheckBox(u"Inclusiv expor&turile temporare"_s, Frame1),
                       "chkLohn", twipsRect(7680, 1680, 3015, 375));

    frmFiltrre = place(new QGroupBox(u"Configurare Raport"_s, frmEnable), "frmFiltrre",
                       twipsRect(240, 6480, 6600, 3165));
    styleFrame(frmFiltrre, kGreen, 9.75);
    lstDeSel = listBox(frmFiltrre, "lstDeSel", twipsRect(360, 360, 2220, 2550));
    auto fieldButton = [this](const QString &caption, const char *objectName, QRect rect) {
        auto *button = place(new QPushButton(caption, frmFiltrre), objectName, rect);
        button->setFont(arial(9.75));
        return button;
    };
    // Only cmdNew is black; the other three field buttons take standard colours just below.
    cmdNew = fieldButton(u">"_s, "cmdNew", twipsRect(2955, 690, 510, 375));
    styleBlackButton(cmdNew);
    cmdNewAll = fieldButton(u">>"_s, "cmdNewAll", twipsRect(2940, 1230, 510, 375));
    cmdREmove = fieldButton(u"<"_s, "cmdREmove", twipsRect(2940, 1770, 510, 375));
    cmdREmoveAll = fieldButton(u"<<"_s, "cmdREmoveAll", twipsRect(2940, 2310, 510, 375));
    for (QPushButton *button : {cmdNewAll, cmdREmove, cmdREmoveAll})
        standardColours(button);
    lstSel = listBox(frmFiltrre, "lstSel", twipsRect(3840, 360, 2220, 2550));

    cmbTipRaport = comboBox(frmEnable, "cmbTipRaport", twipsRect(1380, 390, 1530, 360));
    auto datePicker = [this](const char *objectName, QRect rect) {
        auto *picker = place(new DatePicker(frmEnable), objectName, rect);
        picker->setCalendarPopup(true);
        picker->setDisplayFormat(u"dd/MMM/yy"_s);
        picker->setFont(arial(8.25));
        standardColours(picker);
        return picker;
    };
    Deladata = datePicker("Deladata", twipsRect(4350, 450, 1335, 330));
    Ladata = datePicker("Ladata", twipsRect(6015, 450, 1335, 330));
    cmbGrDAta = comboBox(frmEnable, "cmbGrDAta", twipsRect(9555, 435, 1530, 360));
    cmbComparatie = comboBox(frmEnable, "cmbComparatie", twipsRect(7905, 6600, 3300, 360));
    chkMatrice = checkBox(new QCheckBox(u"M&atrice"_s, frmEnable), "chkMatrice",
                          twipsRect(6960, 9330, 1245, 315));
    cmbCifraMatrice = comboBox(frmEnable, "cmbCifraMatrice", twipsRect(9045, 9315, 2160, 330));

    auto mainButton = [this](const QString &caption, const char *objectName, QRect rect) {
        auto *button = place(new QPushButton(caption, frmEnable), objectName, rect);
        button->setFont(arial(9));
        styleBlackButton(button);
        return button;
    };
    // This button emits cerereRaport, which RaportFlow answers with Raport.
    Raport = mainButton(u"  &Raporteaza"_s, "Raport", twipsRect(8085, 7110, 2145, 480));
    cmbVizual =
        mainButton(u"&VIzualizeaza Raport"_s, "cmbVizual", twipsRect(8100, 7740, 2145, 480));
    ckkExport = checkBox(new QCheckBox(u"&Export Date"_s, frmEnable), "ckkExport",
                         twipsRect(8100, 8340, 2055, 375));
    cmdExit = mainButton(u"  &Iesire"_s, "cmdExit", twipsRect(8070, 8820, 2145, 480));

    // The label array Label1(n), named Label1_<n>.
    struct LabelRow
    {
        int n;
        QWidget *container;
        QRect rect;
        QString caption;
        bool autoSize;
        double points;
    };
    // n is the index in the Label1 array and sets each object name. Autosized labels shrink to
    // their text and do not wrap; the others wrap inside their rectangle.
    const LabelRow labels[] = {
        {16, frmProduse, twipsRect(120, 350, 1935, 315), u"Producator:"_s, false, 9},
        {14, frmProduse, twipsRect(120, 800, 1935, 315), u"Categorie de Produse:"_s, false, 9},
        {15, frmProduse, twipsRect(150, 1250, 1695, 315), u"Tip de Produse:"_s, false, 9},
        {2, frmProduse, twipsRect(150, 1700, 1695, 315), u"Grupa de Produse:"_s, false, 9},
        {0, frmProduse, twipsRect(150, 2150, 1935, 315), u"Subgrupa de Produse:"_s, false, 9},
        {1, frmProduse, twipsRect(150, 2600, 1935, 315), u"Denumire  Produs:"_s, false, 9},
        {13, frmClient, twipsRect(120, 750, 1455, 315), u"Tip Client:"_s, true, 9},
        {12, frmClient, twipsRect(120, 1450, 1575, 315), u"Categorie Client :"_s, false, 9},
        {9, frmClient, twipsRect(120, 2145, 1395, 225), u"Denumire Client:"_s, true, 9},
        {4, Frame1, twipsRect(240, 720, 1650, 540), u"Depozitul:         (implicit toate)"_s, false,
         9},
        {10, Frame1, twipsRect(285, 1860, 1125, 225), u"Filtrare Agent:"_s, true, 9},
        {7, Frame1, twipsRect(5985, 450, 930, 240), u"Tip Valuta:"_s, true, 9.75},
        {8, Frame1, twipsRect(6015, 1147, 765, 240), u"Selectie:"_s, true, 9.75},
        {6, frmEnable, twipsRect(300, 465, 945, 225), u"Tip Raport :"_s, true, 9},
        {3, frmEnable, twipsRect(3585, 510, 630, 225), u"Interval:"_s, true, 9},
        {5, frmEnable, twipsRect(5820, 510, 60, 225), u"-"_s, true, 9},
        {11, frmEnable, twipsRect(8100, 495, 1350, 225), u"Grupare Interval:"_s, true, 9},
        {17, frmEnable, twipsRect(6960, 6660, 900, 225), u"Co&mparatie:"_s, true, 9},
        {18, frmEnable, twipsRect(8280, 9375, 720, 225), u"Ci&fra:"_s, true, 9},
    };
    for (const LabelRow &row : labels) {
        auto *label = new QLabel(row.caption, row.container);
        label->setObjectName(u"Label1_%1"_s.arg(row.n));
        label->setFont(arial(row.points));
        setColours(label, QColor(), kLabelGreen, false);
        label->setGeometry(row.rect);
        label->setWordWrap(!row.autoSize);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        if (row.autoSize)
            label->adjustSize();
        // Each label goes beneath its siblings, so a control that overlaps it draws on top.
        label->lower();
        // The caption's access key takes the focus to the control beside it.
        if (row.n == 17)
            label->setBuddy(cmbComparatie);
        if (row.n == 18)
            label->setBuddy(cmbCifraMatrice);
    }

    // The wait banner, over the panel and hidden until a report runs.
    fraMesaj = place(new QFrame(frmEnable), "fraMesaj", twipsRect(2160, 3840, 6315, 735));
    fraMesaj->setFrameShape(QFrame::NoFrame);
    setColours(fraMesaj, kBlack, kGreen);
    Label2 = place(new QLabel(kWaitText, fraMesaj), "Label2", twipsRect(300, 240, 5595, 285));
    Label2->setFont(arial(12, true));
    setColours(Label2, kFormGrey, kRed);
    fraMesaj->hide();
    fraMesaj->raise();

    // A child of the window, not of the panel, so hiding frmEnable leaves the grid as it is.
    fraGrid =
        place(new QGroupBox(u"Alege Produse"_s, this), "fraGrid", twipsRect(240, 7560, 7170, 3435));
    styleFrame(fraGrid, kRed, 8.25);
    Grid = place(new QTableView(fraGrid), "Grid", twipsRect(240, 240, 6750, 2850));
    Grid->setFont(arial(8.25));
    standardColours(Grid);
    fraGrid->hide();
}

// Each widget is chained to the one after it: 34 widgets, 33 calls, from cmbTipRaport through
// Command1.
void RptStoc::buildTabOrder()
{
    const QList<QWidget *> order = {cmbTipRaport,  Deladata,       Ladata,
                                    cmbGrDAta,     txtProducator,  cmbCategorie,
                                    txtTipProdus,  txtGrupaProdus, txtSubGrupaProdus,
                                    txtCodProdus,  txtTipClient,   txtCatClient,
                                    txtCodClient,  cmbDepozit,     txtCodAgent,
                                    CmbValuta,     cmbSelectie,    chkLohn,
                                    lstDeSel,      cmdNew,         cmdNewAll,
                                    cmdREmove,     cmdREmoveAll,   lstSel,
                                    cmbComparatie, chkMatrice,     cmbCifraMatrice,
                                    Raport,        cmbVizual,      ckkExport,
                                    cmdExit,       Grid,           cmdViz,
                                    Command1};
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void RptStoc::connectClicks()
{
    connect(cmdExit, &QPushButton::clicked, this, [this] { ConfirmaIesire(); });
    connect(cmbVizual, &QPushButton::clicked, this, &RptStoc::onVizualClick);
    connect(cmdViz, &QPushButton::clicked, this, &RptStoc::onVizClick);
    connect(Command1, &QPushButton::clicked, this, &RptStoc::onCommand1Click);
    connect(Raport, &QPushButton::clicked, this, &RptStoc::cerereRaport);
    // The field buttons call the moves directly; eventFilter handles their key release.
    connect(cmdNew, &QPushButton::clicked, this, &RptStoc::AdaugaCamp);
    connect(cmdNewAll, &QPushButton::clicked, this, &RptStoc::AdaugaToateCampurile);
    connect(cmdREmove, &QPushButton::clicked, this, &RptStoc::ScoateCamp);
    connect(cmdREmoveAll, &QPushButton::clicked, this, &RptStoc::ScoateToateCampurile);
    // A choice in the list counts even when it repeats the item already shown.
    connect(cmbSelectie, &QComboBox::currentIndexChanged, this, &RptStoc::onSelectieChanged);
    // A detailed report lists lines and has nothing to set beside them.
    connect(cmbTipRaport, &QComboBox::currentTextChanged, this, [this](const QString &kind) {
        cmbComparatie->setEnabled(kind != u"Detaliat"_s);
        updateMatrixChoice();
    });
    connect(cmbComparatie, &QComboBox::currentIndexChanged, this, &RptStoc::updateMatrixChoice);
    connect(chkMatrice, &QCheckBox::toggled, this, &RptStoc::updateMatrixChoice);
    // A change made by the user raises both currentIndexChanged and activated, so
    // onSelectieChanged runs twice and sets the same state both times.
    connect(cmbSelectie, &QComboBox::activated, this, &RptStoc::onSelectieChanged);
}

// Key presses reach only objects that have a handler in m_keyHandlers; Backtab or Shift+Tab goes
// to backTab, and any other key goes to the handler, whose result says whether the event is
// consumed.
bool RptStoc::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto it = m_keyHandlers.find(watched);
        if (it == m_keyHandlers.end())
            break;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Backtab ||
            (key->key() == Qt::Key_Tab && key->modifiers().testFlag(Qt::ShiftModifier)))
            return backTab(watched);
        return (this->*(it->second))(keyCode(key->key()));
    }
    // The scroll area follows the panel: hiding frmEnable, as onVizualClick and AscundeAsteptare
    // do, hides the whole area and uncovers the viewer.
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        if (watched == frmEnable)
            formScroll->setVisible(event->type() == QEvent::ShowToParent);
        break;
    case QEvent::KeyRelease:
        // The four field buttons act on the key press alone, never again on its release.
        if (watched == cmdNew || watched == cmdNewAll || watched == cmdREmove ||
            watched == cmdREmoveAll)
            return true;
        break;
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
        const bool in = event->type() == QEvent::FocusIn;
        // Losing focus to a popup is ignored, so a combo stays grey while its own list is open.
        if (!in && static_cast<QFocusEvent *>(event)->reason() == Qt::PopupFocusReason)
            break;
        if (watched == cmbTipRaport || watched == cmbGrDAta || watched == CmbValuta ||
            watched == cmbSelectie || watched == cmbComparatie || watched == cmbCifraMatrice ||
            watched == lstDeSel || watched == lstSel)
            setBackColour(static_cast<QWidget *>(watched), in ? kFocusGrey : kBlack);
        break;
    }
    // sendEvent passes through this filter again; m_inDoubleClick makes the second pass fall
    // through to the list. The original event is then consumed, so the list does not handle it
    // twice.
    case QEvent::MouseButtonDblClick: {
        const bool available = watched == lstDeSel->viewport();
        if ((!available && watched != lstSel->viewport()) || m_inDoubleClick)
            break;
        // The list handles the double click first, as its own click; the field moves after.
        m_inDoubleClick = true;
        QCoreApplication::sendEvent(watched, event);
        m_inDoubleClick = false;
        if (available)
            AdaugaCamp();
        else
            ScoateCamp();
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// The top buttons are laid out in twips from the right edge: with a width of W pixels, cmdViz
// starts at W × kTwipsPerPixel − 2270 twips and Command1 sits 1770 twips to its left.
void RptStoc::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeFormScroll();
    CRW->setGeometry(0, 0, width(), height());
    const int vizLeft = width() * kTwipsPerPixel - kCmdVizWidth - kRightMargin;
    cmdViz->move(px(vizLeft), px(75));
    Command1->move(px(vizLeft - kCommand1Width), px(75));
}

// Example: when the window's room below the strip is at least the content height, the panel
// shrinks to the room, capped at its design height, and no vertical bar appears. When the room is
// shorter, the panel keeps its design height and the area scrolls it.
void RptStoc::placeFormScroll()
{
    // The panel gives up the empty strip below its last frame before anything scrolls; then the
    // area is the panel's size where the window holds it, with scroll bars only for the side that
    // does not fit.
    const int top = px(480);
    const QSize design = twipsRect(0, 0, 11820, 9825).size();
    const int content = std::min(design.height(), frmEnable->childrenRect().bottom() + 5);
    const int room = height() - top;
    frmEnable->resize(design.width(),
                      room >= content ? std::min(room, design.height()) : design.height());
    const QSize panel = frmEnable->size();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, formScroll);
    const int roomWidth = width();
    const int roomHeight = height() - top;
    bool vertical = roomHeight < panel.height();
    const bool horizontal = roomWidth < panel.width() + (vertical ? bar : 0);
    // A horizontal bar takes height, which can push the panel past the room and bring the vertical
    // bar as well.
    if (horizontal && !vertical)
        vertical = roomHeight - bar < panel.height();
    formScroll->setGeometry(
        0, top, std::min(roomWidth, panel.width() + (vertical ? bar : 0)),
        std::max(0, std::min(roomHeight, panel.height() + (horizontal ? bar : 0))));
}

// The close is accepted and then the unload action runs; the default action ends the process from
// here.
void RptStoc::closeEvent(QCloseEvent *event)
{
    event->accept();
    unload();
}

void RptStoc::unload()
{
    if (m_unloadAction)
        m_unloadAction();
}

// The viewer takes the placeholder's name, geometry and place. lower keeps it under the top
// buttons and the panel, and the placeholder is deleted.
void RptStoc::setViewer(QWidget *viewer)
{
    viewer->setParent(this);
    viewer->setObjectName(u"CRW"_s);
    viewer->setGeometry(CRW->geometry());
    // The viewer's tools grey out as the platform's do, not in the window's black ink.
    standardColours(viewer);
    delete CRW;
    CRW = viewer;
    CRW->lower();
    CRW->show();
    // Tab leaves the viewer for the top strip, cmdViz first, as Shift+Tab comes back.
    if (QWidget *before = Command1->previousInFocusChain(); before != cmdViz)
        QWidget::setTabOrder(before, cmdViz);
    QWidget::setTabOrder(cmdViz, Command1);
}

// Each row is one text: the depot number formatted by str, " - ", then its name.
QString depoziteStatement()
{
    return u" SELECT str(Depozite.Depozit,len(Depozite.Depozit),0) + ' - ' + "
           u"Depozite.[Denumire Depozit] FROM Depozite"_s;
}

// Columns 0 and 1 are skipped, and so is any column named Validat. Example: columns 0, 1, X,
// Validat, Y give X and Y.
QStringList currencyColumns(const db::Recordset &rates)
{
    QStringList currencies;
    for (int i = 2; i <= rates.fieldCount() - 1; ++i) {
        const QString field = rates.fieldName(i);
        if (field != u"Validat"_s)
            currencies << field;
    }
    return currencies;
}

// Reads the accounting year first; toInteger16 throws when the first value is null, not a number
// or out of range, before any control is filled.
void RptStoc::Incarca(const QDateTime &DataProgram, const QString &soc)
{
    show();
    // Called for its effect: a window given no Mesaje makes its own box here.
    mesaje();
    Soc = soc;
    const qint16 AnContabil = toInteger16(connection().execute(u"SELECT An FROM An"_s).value(0));
    RaportAfisat = false;

    setWindowState(windowState() | Qt::WindowMaximized);
    show();
    repaint();

    frmEnable->show();
    repaint();

    // Detaliat is at index 0, which instanceByIndex in RaportFlow relies on.
    cmbTipRaport->addItems({u"Detaliat"_s, u"Sumar"_s});
    cmbTipRaport->setCurrentIndex(0);
    cmbComparatie->clear();
    cmbComparatie->addItems({QString::fromUtf16(query::kComparatieFara),
                             QString::fromUtf16(query::kComparatieAnPrecedent),
                             QString::fromUtf16(query::kComparatiePerioadaPrecedenta)});
    cmbComparatie->setCurrentIndex(0);
    // Repeated here because the text-change handler ran while the comparison list was still empty.
    cmbComparatie->setEnabled(cmbTipRaport->currentText() != u"Detaliat"_s);
    cmbCifraMatrice->clear();
    cmbCifraMatrice->addItems({u"Valoare"_s, u"Cantitate"_s, u"Ambele"_s});
    cmbCifraMatrice->setCurrentIndex(0);
    chkMatrice->setChecked(false);
    updateMatrixChoice();

    // Lei comes first, then one entry per rate column of the currency table.
    CmbValuta->addItem(u"Lei"_s);
    PregatesteRs();
    RsLucru->open(u"[Curs Valutar]"_s, *Priza);
    CmbValuta->addItems(currencyColumns(*RsLucru));
    RsLucru->close();
    RsLucru.reset();
    CmbValuta->setCurrentIndex(0);

    cmbSelectie->addItems({u"Avize si Facturi"_s, u"Avize"_s, u"Facturi"_s});
    cmbSelectie->setCurrentIndex(0);

    cmbGrDAta->addItems(
        {u"Zilnic"_s, u"Saptamanal"_s, u"Lunar"_s, u"Trimestial"_s, u"Semestrial"_s, u"Anual"_s});
    cmbGrDAta->setCurrentIndex(0);

    // Every depot starts unchecked and with a check box; the first row is made current.
    clearList(cmbDepozit);
    PregatesteRs();
    RsLucru->open(depoziteStatement(), *Priza);
    for (; !RsLucru->eof(); RsLucru->moveNext()) {
        auto *item = new QListWidgetItem(RsLucru->value(0).toString(), cmbDepozit);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    RsLucru->close();
    RsLucru.reset();
    cmbDepozit->setCurrentRow(0);

    lstDeSel->addItems({u"Tip Client"_s, u"Categorie Client"_s, u"Cod Client"_s, u"Cod Agent"_s,
                        u"Document Client"_s});
    lstSel->addItems({u"Depozit"_s, u"Grupa Produs"_s, u"Subgrupa Produs"_s, u"Cod Produs"_s,
                      u"Data Documentului"_s});
    // Neither list has a current row, so the first move keys find nothing chosen.
    noCurrentItem(lstDeSel);
    noCurrentItem(lstSel);

    // Both pickers are bounded from the first of January of the accounting year to the
    // thirty-first of January of the year after.
    const QDate minDate(AnContabil, 1, 1);
    const QDate maxDate(AnContabil + 1, 1, 31);
    Deladata->setMinimumDate(minDate);
    Ladata->setMinimumDate(minDate);
    Deladata->setMaximumDate(maxDate);
    Ladata->setMaximumDate(maxDate);

    // The start is the first day of the program date's month, moved into the accounting year.
    Deladata->setDate(QDate(AnContabil, DataProgram.date().month(), 1));

    // The bounds stand at midnight, so a time of day on the last day already lies beyond them.
    const QDate low = Ladata->minimumDate();
    const QDate high = Ladata->maximumDate();
    const QDate day = DataProgram.date();
    const bool afterLow = day >= low;
    // A program date outside the bounds makes the end date the lower bound.
    const bool beforeHigh = day < high || (day == high && DataProgram.time() == QTime(0, 0));
    Ladata->setDate(afterLow && beforeHigh ? day : low);

    cmbCategorie->clear();
    // The empty first entry, index 0, means no category; readRequest passes the index.
    cmbCategorie->addItems({QString(), u"Materiale Stocate cu NIR"_s,
                            u"Materiale Stocate fara NIR"_s, u"Materiale Nestocate"_s,
                            u"Produse Finite"_s, u"Produse Finite in Consignatie"_s, u"Servicii"_s,
                            u"Alte Cheltuieli"_s, u"Mijloace Fixe"_s, u"Produse in Lohn"_s});
    cmbCategorie->setCurrentIndex(0);
}

void RptStoc::PregatesteRs()
{
    // Each load starts with a new recordset, which Incarca closes and releases after use.
    RsLucru = std::make_unique<db::Recordset>();
}

// Pushes one override cursor; errorPath and AscundeAsteptare pop all of them. Command1 and cmdViz
// stay off until arata or errorPath enables them.
void RptStoc::ArataAsteptare()
{
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    Command1->setEnabled(false);
    cmdViz->setEnabled(false);
    Raport->setEnabled(false);
    cmdExit->setEnabled(false);
    cmbVizual->setEnabled(false);
    frmEnable->setEnabled(false);
    fraMesaj->show();
}

// Also hides the panel, so the viewer is left in sight.
void RptStoc::AscundeAsteptare()
{
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    fraMesaj->hide();
    Raport->setEnabled(true);
    cmdExit->setEnabled(true);
    cmbVizual->setEnabled(true);
    frmEnable->setEnabled(true);
    frmEnable->hide();
    Label2->setText(kWaitText);
    repaint();
}

// With no Mesaje given, a MesajeBox owned by the window is made on first use and reused after.
Mesaje &RptStoc::mesaje()
{
    if (!m_mesaje) {
        m_ownMesaje = std::make_unique<MesajeBox>(this);
        m_mesaje = m_ownMesaje.get();
    }
    return *m_mesaje;
}

// Throws db::Error kErrClosed while Priza is unset.
db::Connection &RptStoc::connection()
{
    if (!Priza)
        throw db::Error(db::kErrClosed, u"Conexiunea nu este deschisa."_s);
    return *Priza;
}

// With noUnderEnter, the second button is the default, so Enter answers No.
void RptStoc::ConfirmaIesire(bool noUnderEnter)
{
    const short answer = mesaje().AfiseazaMesaj(
        u"Doriti sa parasiti modulul ?"_s, kIconQuestion,
        kButtonsYesNo | (noUnderEnter ? kDefaultSecondButton : 0), windowTitle(), 0, 0);
    if (answer == kAnswerYes)
        unload();
    else
        focusTo(cmbTipRaport);
}

// Focus goes to the proxy when there is one, and only to a visible, enabled widget that accepts
// focus.
void RptStoc::focusTo(QWidget *target)
{
    if (target && target->focusProxy())
        target = target->focusProxy();
    if (target && target->isVisible() && target->isEnabled() &&
        target->focusPolicy() != Qt::NoFocus)
        target->setFocus(Qt::OtherFocusReason);
}

void RptStoc::focusList(QListWidget *list)
{
    focusTo(list);
    list->setCurrentRow(0);
}

// Example: a row of 4 in a list now holding 4 items becomes row 3, the last.
void RptStoc::keepPlace(QListWidget *list, int row)
{
    if (list->count() > 0)
        list->setCurrentRow(std::min(row, list->count() - 1));
}

// Moves the current field of lstDeSel to the end of lstSel. When lstDeSel empties, focus moves to
// lstSel.
void RptStoc::AdaugaCamp()
{
    const int row = lstDeSel->currentRow();
    if (row >= 0) {
        lstSel->addItem(lstDeSel->item(row)->text());
        delete lstDeSel->takeItem(row);
    }
    if (lstDeSel->count() == 0) {
        focusList(lstSel);
        return;
    }
    // The next field down takes the moved one's place, so a second move takes the next field.
    focusList(lstDeSel);
    if (row >= 0)
        keepPlace(lstDeSel, row);
}

// When lstSel empties, focus moves on to the Raport button.
void RptStoc::ScoateCamp()
{
    const int row = lstSel->currentRow();
    if (row >= 0) {
        lstDeSel->addItem(lstSel->item(row)->text());
        delete lstSel->takeItem(row);
    }
    if (lstSel->count() == 0) {
        focusTo(Raport);
        return;
    }
    focusList(lstSel);
    if (row >= 0)
        keepPlace(lstSel, row);
}

// Appends every field in order and then clears the source, leaving the focus where it was.
void RptStoc::AdaugaToateCampurile()
{
    for (int i = 0; i < lstDeSel->count(); ++i)
        lstSel->addItem(lstDeSel->item(i)->text());
    clearList(lstDeSel);
}

void RptStoc::ScoateToateCampurile()
{
    for (int i = 0; i < lstSel->count(); ++i)
        lstDeSel->addItem(lstSel->item(i)->text());
    clearList(lstSel);
}

void RptStoc::onSelectieChanged()
{
    // Temporary exports only ever go out on invoices, so the box is locked for delivery notes.
    chkLohn->setChecked(false);
    // Index 1 is Avize in the list that Incarca fills. The box is unchecked before locking, so a
    // locked box is never left checked.
    chkLohn->setLocked(cmbSelectie->currentIndex() == 1);
}

void RptStoc::onVizualClick()
{
    frmEnable->hide();
}

// Does nothing while the product grid shows. The panel is enabled as well as shown, in case it was
// left disabled.
void RptStoc::onVizClick()
{
    if (!fraGrid->isHidden())
        return;
    frmEnable->setEnabled(true);
    frmEnable->show();
    focusTo(cmbTipRaport);
}

// While the product grid shows, no printer setup is asked for.
void RptStoc::onCommand1Click()
{
    if (!fraGrid->isHidden())
        return;
    emit cerereSetareImprimanta();
}

// The same rule readRequest uses for the matrix flag; the figure combo also needs the box checked.
void RptStoc::updateMatrixChoice()
{
    const bool open =
        cmbTipRaport->currentText() != u"Detaliat"_s && cmbComparatie->currentIndex() <= 0;
    chkMatrice->setEnabled(open);
    cmbCifraMatrice->setEnabled(open && chkMatrice->isChecked());
}

} // namespace window
