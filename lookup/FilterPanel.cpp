/*
 * Drives a filter form whose line edits and category combo box are found by object name. Enter in
 * a field runs a lookup statement built from the current values and shows the rows in a grid
 * frame; a choice from that grid fills the field and, for some fields, keeps the chosen code.
 * m_dataChanged marks text typed since the last choice: leaving such a field by key empties it
 * instead, and a change in one field empties the fields that depend on it. While the grid is shown
 * it keeps the focus, the rest of the form is disabled, and typed characters narrow the recordset
 * by prefix on the current column. Host supplies the connection, the message box, the company
 * prefix and the exit confirmation.
 */
#include "lookup/FilterPanel.h"

#include "db/Connection.h"
#include "db/Error.h"
#include "db/Recordset.h"
#include "lookup/LookupGridModel.h"
#include "mesaje/Mesaje.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace lookup {

namespace {

// Typing limit for every field; choose() may raise it so that a longer chosen value fits.
constexpr int kMaxTyped = 30;
const QColor kBlack(0, 0, 0);
const QColor kFocused(64, 64, 64);
const QColor kGreen(0, 255, 0);

// Converts twips to pixels at 15 per pixel, rounded: 1700 gives 113, 4700 gives 313, and 10 gives
// 1.
int twips(int value)
{
    return qRound(value / 15.0);
}

// A missing control throws from the constructor, so a form without one of the required names
// cannot get a panel.
template <typename T> T *required(QWidget *root, const QString &name)
{
    T *widget = root->findChild<T *>(name);
    if (!widget)
        throw std::invalid_argument("filter panel: control missing: " + name.toStdString());
    return widget;
}

// Used for single-character key text only: a quote, semicolon, percent, comma, double quote or
// space is swallowed by fieldKey before the edit sees it. Longer texts pass.
bool isRefused(const QString &text)
{
    if (text.size() != 1)
        return false;
    switch (text.front().unicode()) {
    case u'\'':
    case u';':
    case u'%':
    case u',':
    case u'"':
    case u' ':
        return true;
    default:
        return false;
    }
}

bool isEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Shift+Tab, which goes back along the chain as Up does.
bool isBackTab(const QKeyEvent *key)
{
    return key->key() == Qt::Key_Backtab ||
           (key->key() == Qt::Key_Tab && key->modifiers().testFlag(Qt::ShiftModifier));
}

// What each field looks up, in the order of Field, and whether its text is matched as a prefix
// (otherwise whole, where the slash stands for any run of characters).
struct FieldHelp
{
    const char16_t *what;
    bool prefix;
};
// Each row's prefix flag selects which matching text fieldHelp adds to the tooltip.
constexpr FieldHelp kFieldHelp[kFieldCount] = {
    {u"Producatorul, dupa nume", true},
    {u"Tipul de produs, dupa cod (in categoria aleasa)", true},
    {u"Grupa de produse, dupa cod", true},
    {u"Subgrupa de produse, dupa cod (in grupa aleasa)", false},
    {u"Produsul, dupa denumire (in grupa si subgrupa alese)", false},
    {u"Tipul de client, dupa cod", true},
    {u"Categoria de client, dupa cod", true},
    {u"Clientul, dupa denumire (de tipul si categoria alese)", false},
    {u"Agentul, dupa nume", false},
};

// Builds the tooltip from the field's description, the instruction to press Enter, and one of two
// matching texts chosen by the prefix flag.
QString fieldHelp(Field field)
{
    const FieldHelp &help = kFieldHelp[int(field)];
    const QString what = QString::fromUtf16(help.what);
    const bool prefix = help.prefix;
    const QString match =
        prefix ? u"Se gasesc valorile care incep cu textul scris; / tine locul oricaror "
                 u"caractere (\"/lapte\" gaseste valorile care se termina cu \"lapte\")."_s
               : u"Textul se scrie intreg: \"Stan\" gaseste doar \"Stan\"; / tine locul "
                 u"oricaror caractere (\"Stan/\" gaseste \"Stan Ion\", \"/Ion/\" orice nume "
                 u"care contine \"Ion\")."_s;
    return what + u": scrieti textul cautat si apasati Enter, apoi alegeti din lista. "_s + match +
           u" Gol, Enter arata toata lista."_s;
}

// The caret position as the fields count it: the start of the selection when there is one.
int selStart(const QLineEdit *edit)
{
    return edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
}

void focusTo(QWidget *widget)
{
    if (widget)
        widget->setFocus(Qt::OtherFocusReason);
}

} // namespace

// Each field gets the typing limit, a black background with green text, this object as event
// filter, its tooltip and a change handler. The three combos and two buttons found with plain
// findChild may be null; focusTo and the filter checks allow for that.
FilterPanel::FilterPanel(QWidget *root, Host &host) : QObject(root), m_host(host)
{
    for (int i = 0; i < kFieldCount; ++i) {
        const auto f = static_cast<Field>(i);
        QLineEdit *edit = required<QLineEdit>(root, fieldName(f));
        m_fields[index(f)] = edit;
        edit->setMaxLength(kMaxTyped);
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Base, kBlack);
        palette.setColor(QPalette::Text, kGreen);
        edit->setPalette(palette);
        edit->installEventFilter(this);
        edit->setToolTip(fieldHelp(f));
        connect(edit, &QLineEdit::textChanged, this, [this, f] { onTextChanged(f); });
    }
    m_categorie = required<QComboBox>(root, u"cmbCategorie"_s);
    m_categorie->installEventFilter(this);
    connect(m_categorie, &QComboBox::currentIndexChanged, this, [this] { onCategorieChanged(); });

    m_frmEnable = required<QWidget>(root, u"frmEnable"_s);
    m_fraGrid = required<QGroupBox>(root, u"fraGrid"_s);
    m_grid = required<QTableView>(root, u"Grid"_s);
    m_cmbGrDAta = root->findChild<QWidget *>(u"cmbGrDAta"_s);
    m_cmbDepozit = root->findChild<QWidget *>(u"cmbDepozit"_s);
    m_cmbValuta = root->findChild<QWidget *>(u"CmbValuta"_s);
    // The two buttons outside the main frame must do nothing while the grid is shown.
    m_cmdViz = root->findChild<QWidget *>(u"cmdViz"_s);
    m_command1 = root->findChild<QWidget *>(u"Command1"_s);
    for (QWidget *button : {m_cmdViz, m_command1})
        if (button)
            button->installEventFilter(this);

    // The model lives with the panel, but the recordset it shows is replaced on each lookup in
    // UmpleGrid.
    m_model = new LookupGridModel(this);
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_grid->setTabKeyNavigation(false);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows as high as their text, so that a long list shows many at once.
    m_grid->verticalHeader()->setMinimumSectionSize(1);
    // Row height is the font height plus 4 pixels; fitGridHeight reads it back as
    // defaultSectionSize.
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 4);
    m_grid->horizontalHeader()->setSectionsClickable(false);
    m_grid->horizontalHeader()->setMinimumSectionSize(1);
    m_grid->installEventFilter(this);
    // A click chooses the clicked row at once, as Enter does, discarding any type-ahead text.
    connect(m_grid, &QAbstractItemView::clicked, this, [this] {
        m_textCautare.clear();
        choose();
    });
    // Watches every focus change in the application, so the grid can take the focus back while it
    // is shown.
    connect(qApp, &QApplication::focusChanged, this, &FilterPanel::onFocusChanged);
}

FilterPanel::~FilterPanel() = default;

// A snapshot of every field's text, the category, the chosen producer code and the company prefix,
// which lookupStatement builds its query from.
FilterValues FilterPanel::values() const
{
    FilterValues v;
    for (int i = 0; i < kFieldCount; ++i)
        v.text(static_cast<Field>(i)) = m_fields[i]->text();
    v.categorieIndex = m_categorie->currentIndex();
    v.categorieText = m_categorie->currentText();
    v.codProducatorSel = m_codProducatorSel;
    v.soc = m_host.companyPrefix();
    return v;
}

void FilterPanel::emptyField(Field field)
{
    m_fields[index(field)]->setText(QString());
}

// Runs on every text change, including those made by emptyField and choose(). It marks the field
// as typed and clears the fields and stored codes that depend on it.
void FilterPanel::onTextChanged(Field field)
{
    QLineEdit *edit = m_fields[index(field)];
    // A chosen value longer than the typing limit keeps its length until the text is edited down.
    if (edit->maxLength() > kMaxTyped && edit->text().size() <= kMaxTyped)
        edit->setMaxLength(kMaxTyped);

    switch (field) {
    // Resetting the category to 0 also fires onCategorieChanged when the index actually changes;
    // the product fields are emptied here either way.
    case Field::Producator:
        m_dataChanged[index(field)] = true;
        m_categorie->setCurrentIndex(0);
        emptyField(Field::TipProdus);
        emptyField(Field::GrupaProdus);
        emptyField(Field::SubGrupaProdus);
        emptyField(Field::CodProdus);
        return;
    case Field::TipProdus:
        emptyField(Field::GrupaProdus);
        emptyField(Field::SubGrupaProdus);
        emptyField(Field::CodProdus);
        break;
    case Field::GrupaProdus:
        emptyField(Field::SubGrupaProdus);
        emptyField(Field::CodProdus);
        break;
    case Field::SubGrupaProdus:
        emptyField(Field::CodProdus);
        break;
    case Field::CodProdus:
        m_codProdusSel.clear();
        break;
    case Field::TipClient:
    case Field::CatClient:
        emptyField(Field::CodClient);
        break;
    case Field::CodClient:
        m_codClientSel.clear();
        break;
    case Field::CodAgent:
        m_codAgentSel.clear();
        break;
    }
    // Set on every change; choose() clears it again after its own setText, which is how a chosen
    // value is told from a typed one.
    m_dataChanged[index(field)] = true;
}

void FilterPanel::onCategorieChanged()
{
    emptyField(Field::TipProdus);
    emptyField(Field::GrupaProdus);
    emptyField(Field::SubGrupaProdus);
    emptyField(Field::CodProdus);
}

// The combo box's face uses the Button role, so it is recoloured as well as the Base.
void FilterPanel::setFocusColour(QWidget *widget, bool focused)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, focused ? kFocused : kBlack);
    if (widget == m_categorie)
        palette.setColor(QPalette::Button, focused ? kFocused : kBlack);
    widget->setPalette(palette);
}

// Returning true swallows an event; every path that returns false lets the watched widget handle
// it as usual.
bool FilterPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid)
        return event->type() == QEvent::KeyPress && gridKey(event);

    // While the grid is shown, clicks, keys and shortcuts on these two buttons are eaten; all
    // other events pass.
    if (watched == m_cmdViz || watched == m_command1) {
        if (!isGridShown())
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
            return true;
        default:
            return false;
        }
    }

    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget)
        return false;
    // Focus events are only recoloured, never swallowed. Selecting all on entry makes selStart 0,
    // so Left leaves a freshly entered field at once.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        const bool in = event->type() == QEvent::FocusIn;
        setFocusColour(widget, in);
        if (in)
            if (auto *edit = qobject_cast<QLineEdit *>(widget))
                edit->selectAll();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    if (widget == m_categorie)
        return categorieKey(event);
    for (int i = 0; i < kFieldCount; ++i)
        if (widget == m_fields[i])
            return fieldKey(static_cast<Field>(i), event);
    return false;
}

// Enter runs the lookup, navigation keys move along the fixed chain of neighbours through
// applyChosenValueRule, and refused characters are dropped.
bool FilterPanel::fieldKey(Field field, QEvent *event)
{
    auto *key = static_cast<QKeyEvent *>(event);
    QLineEdit *edit = m_fields[index(field)];
    const int code = key->key();

    if (isEnter(code)) {
        runLookup(field);
        return true;
    }

    QWidget *forward = nullptr;
    QWidget *backward = nullptr;
    switch (field) {
    case Field::Producator:
        forward = m_categorie;
        backward = m_cmbGrDAta;
        break;
    case Field::TipProdus:
        forward = m_fields[index(Field::GrupaProdus)];
        backward = m_categorie;
        break;
    case Field::GrupaProdus:
        forward = m_fields[index(Field::SubGrupaProdus)];
        backward = m_fields[index(Field::TipProdus)];
        break;
    case Field::SubGrupaProdus:
        forward = m_fields[index(Field::CodProdus)];
        backward = m_fields[index(Field::GrupaProdus)];
        break;
    case Field::CodProdus:
        forward = m_fields[index(Field::TipClient)];
        backward = m_fields[index(Field::SubGrupaProdus)];
        break;
    case Field::TipClient:
        forward = m_fields[index(Field::CatClient)];
        backward = m_fields[index(Field::CodProdus)];
        break;
    case Field::CatClient:
        forward = m_fields[index(Field::CodClient)];
        backward = m_fields[index(Field::TipClient)];
        break;
    case Field::CodClient:
        forward = m_cmbDepozit;
        backward = m_fields[index(Field::CatClient)];
        break;
    case Field::CodAgent:
        forward = m_cmbValuta;
        backward = m_cmbDepozit;
        break;
    }

    const int caret = selStart(edit);
    const bool backTab = isBackTab(key);
    // Right moves on only at the end of the text, and Left moves back only at position 0. With
    // "abc" fully selected, the caret counts as 0, so Left leaves the field and Right stays inside
    // it.
    const bool isForward = (code == Qt::Key_Tab && !backTab) || code == Qt::Key_Down ||
                           (code == Qt::Key_Right && caret == edit->text().size());
    const bool isBackward = backTab || code == Qt::Key_Up || (code == Qt::Key_Left && caret == 0);
    if (isForward || isBackward) {
        applyChosenValueRule(field, isForward ? forward : backward);
        return true;
    }

    // Escape is not consumed: after the exit confirmation the edit also receives the key.
    if (code == Qt::Key_Escape) {
        m_host.confirmExit();
        return false;
    }
    return isRefused(key->text());
}

// An untouched or chosen value lets the focus move to target. Typed text is emptied and the focus
// stays: typing "lap" and pressing Tab clears the field, and a second Tab moves on.
void FilterPanel::applyChosenValueRule(Field field, QWidget *target)
{
    if (!m_dataChanged[index(field)]) {
        focusTo(target);
        return;
    }
    // A text that was not chosen from the grid cannot be carried out of the field.
    emptyField(field);
    // emptyField's change handler sets the flag again, so it is cleared after emptying; otherwise
    // the field could never be left.
    m_dataChanged[index(field)] = false;
    focusTo(m_fields[index(field)]);
}

// Down past the last item, Enter, Tab or Right moves to the product type field; Up above the first
// item, Left or Shift+Tab moves back to the producer; Delete resets to the first item.
bool FilterPanel::categorieKey(QEvent *event)
{
    const auto *key = static_cast<QKeyEvent *>(event);
    const int code = key->key();
    const int last = m_categorie->count() - 1;
    const int current = m_categorie->currentIndex();
    const bool backTab = isBackTab(key);
    if ((code == Qt::Key_Down && current == last) || isEnter(code) ||
        (code == Qt::Key_Tab && !backTab) || code == Qt::Key_Right) {
        focusTo(m_fields[index(Field::TipProdus)]);
        return true;
    }
    if ((code == Qt::Key_Up && current == 0) || code == Qt::Key_Left || backTab) {
        focusTo(m_fields[index(Field::Producator)]);
        return true;
    }
    if (code == Qt::Key_Delete) {
        m_categorie->setCurrentIndex(0);
        return true;
    }
    if (code == Qt::Key_Escape)
        m_host.confirmExit();
    return false;
}

// The title is kept in m_tag and on the frame's "Tag" property; choose() and closeGrid() map it
// back to the owning field through fieldForTitle.
bool FilterPanel::runLookup(Field field)
{
    const QString statement = lookupStatement(field, values());
    m_tag = lookupTitle(field);
    m_fraGrid->setTitle(m_tag);
    m_fraGrid->setProperty("Tag", m_tag);
    if (!UmpleGrid(statement)) {
        focusTo(m_fields[index(field)]);
        return false;
    }
    m_fraGrid->show();
    m_fraGrid->raise();
    focusTo(m_grid);
    return true;
}

// Returns false, leaving the frame hidden, on a query error or an empty result.
bool FilterPanel::UmpleGrid(const QString &statement)
{
    // The model is detached before the old recordset it points into is destroyed by the reset
    // below.
    m_model->setRecordset(nullptr);
    m_rsLookup = std::make_unique<db::Recordset>();
    int count = 0;
    // A failure is told with its number, as a report's statement tells it: a right the login
    // lacks must not pass for an empty list.
    try {
        m_rsLookup->open(statement, m_host.connection());
        count = m_rsLookup->recordCount();
    } catch (const db::Error &e) {
        showLookupError(e.number(), e.description());
        return false;
    } catch (const std::exception &e) {
        showLookupError(db::kErrSql, QString::fromUtf8(e.what()));
        return false;
    }
    if (count == 0) {
        m_host.messages().AfiseazaMesaj(u"Nu s-au gasit inregistrari !!"_s, window::kIconError,
                                        window::kButtonsOk, m_fraGrid->title(), 0, 0);
        return false;
    }
    // The form is disabled only when there are rows to show; closeGrid() and choose() enable it
    // again.
    m_frmEnable->setEnabled(false);
    m_fraGrid->move(twips(150), twips(100));
    m_model->setRecordset(m_rsLookup.get(), statementColumnNames(statement));
    // The column widths depend on the frame's title text; column 0 is kept at 1 pixel so that it
    // stays out of sight.
    const bool wideFirst = m_fraGrid->title() == u"Tipuri Produse"_s;
    m_grid->setColumnWidth(0, std::max(1, twips(10)));
    m_grid->setColumnWidth(1, twips(wideFirst ? 3900 : 1700));
    m_grid->setColumnWidth(2, twips(wideFirst ? 2500 : 4700));
    fitGridHeight();
    setCurrentCell(1);
    return true;
}

void FilterPanel::showLookupError(long number, const QString &description)
{
    m_host.messages().AfiseazaMesaj(QString::number(number) + u' ' + description,
                                    window::kIconError, window::kButtonsOk, m_fraGrid->title(), 0,
                                    0);
}

// With header 20, kVisibleGridRows 10, rows 17 and frame 1, needed is 20 + 170 + 2 = 192; a
// 150-pixel grid grows by 42, and so does its frame.
void FilterPanel::fitGridHeight()
{
    // The frame grows downwards when its design height holds fewer rows; it never shrinks.
    const int needed = m_grid->horizontalHeader()->sizeHint().height() +
                       kVisibleGridRows * m_grid->verticalHeader()->defaultSectionSize() +
                       2 * m_grid->frameWidth();
    const int grow = needed - m_grid->height();
    if (grow <= 0)
        return;
    m_grid->resize(m_grid->width(), needed);
    m_fraGrid->resize(m_fraGrid->width(), m_fraGrid->height() + grow);
}

bool FilterPanel::isGridShown() const
{
    return m_fraGrid->isVisible();
}

// One-based row number; with no current cell, it falls back to the first row.
int FilterPanel::currentRow() const
{
    const QModelIndex current = m_grid->currentIndex();
    return current.isValid() ? current.row() + 1 : 1;
}

// Never returns column 0, the hidden one; it falls back to column 1.
int FilterPanel::currentColumn() const
{
    const QModelIndex current = m_grid->currentIndex();
    return current.isValid() && current.column() > 0 ? current.column() : 1;
}

// Moves to the first row of the given column; on an empty model, the selection is left as it is.
void FilterPanel::setCurrentCell(int column)
{
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(0, column));
}

// Only keys the grid itself needs (such as the arrows) pass through; single printable characters
// feed the type-ahead, which excludes control characters and DEL.
bool FilterPanel::gridKey(QEvent *event)
{
    auto *key = static_cast<QKeyEvent *>(event);
    const int code = key->key();
    if (code == Qt::Key_Escape) {
        closeGrid();
        return true;
    }
    if (isEnter(code)) {
        m_textCautare.clear();
        choose();
        return true;
    }
    // The grid keeps the focus until a choice or Escape closes it.
    if (code == Qt::Key_Tab || code == Qt::Key_Backtab)
        return true;
    if (code == Qt::Key_Backspace) {
        eraseSearch();
        return true;
    }
    const QString text = key->text();
    if (text.size() == 1 && text.front().unicode() >= 0x20 && text.front().unicode() != 0x7f) {
        typeAhead(text.front());
        return true;
    }
    return false;
}

// The focus goes back to the field that opened the lookup, found from the stored title.
void FilterPanel::closeGrid()
{
    m_textCautare.clear();
    m_fraGrid->hide();
    m_frmEnable->setEnabled(true);
    Field owner{};
    if (fieldForTitle(m_tag, &owner))
        focusTo(m_fields[index(owner)]);
}

// Column 1 holds the code and column 2 the name. Product, producer, client and agent show the name
// in the field and keep the code in their variable; the other fields show the code itself.
void FilterPanel::choose()
{
    Field owner{};
    if (!fieldForTitle(m_tag, &owner))
        return;
    const int row = currentRow();
    const QString code = m_model->textMatrix(row, 1);
    const QString name = m_model->textMatrix(row, 2);

    QString text = code;
    QString *variable = nullptr;
    std::vector<Field> empties;
    QWidget *next = nullptr;
    switch (owner) {
    case Field::GrupaProdus:
        empties = {Field::SubGrupaProdus, Field::CodProdus};
        next = m_fields[index(Field::SubGrupaProdus)];
        break;
    case Field::SubGrupaProdus:
        empties = {Field::CodProdus};
        next = m_fields[index(Field::CodProdus)];
        break;
    case Field::CodProdus:
        text = name;
        variable = &m_codProdusSel;
        next = m_fields[index(Field::TipClient)];
        break;
    case Field::Producator:
        text = name;
        variable = &m_codProducatorSel;
        next = m_categorie;
        break;
    case Field::TipClient:
        next = m_fields[index(Field::CatClient)];
        break;
    case Field::CatClient:
        next = m_fields[index(Field::CodClient)];
        break;
    case Field::CodClient:
        text = name;
        variable = &m_codClientSel;
        next = m_cmbDepozit;
        break;
    case Field::CodAgent:
        text = name;
        variable = &m_codAgentSel;
        next = m_cmbValuta;
        break;
    case Field::TipProdus:
        next = m_fields[index(Field::GrupaProdus)];
        break;
    }

    // The flag and the code are written after the change handler has cleared them.
    QLineEdit *edit = m_fields[index(owner)];
    if (text.size() > edit->maxLength())
        edit->setMaxLength(int(text.size()));
    edit->setText(text);
    if (variable)
        *variable = code;
    m_dataChanged[index(owner)] = false;
    m_fraGrid->hide();
    m_frmEnable->setEnabled(true);
    for (Field f : empties)
        emptyField(f);
    focusTo(next);
}

// With title "T", typing 'a' gives "T - a", and then 'b' gives "T - ab". The filter becomes
// [field] Like 'ab%', a prefix match on the current column.
void FilterPanel::typeAhead(QChar character)
{
    m_textCautare += character;
    if (m_textCautare.size() == 1)
        m_fraGrid->setTitle(m_fraGrid->title() + u" - "_s + character);
    else
        m_fraGrid->setTitle(m_fraGrid->title() + character);

    const int column = currentColumn();
    // The search text is quoted like any value, so an apostrophe is searched for as itself. The
    // filter names the column as the recordset knows it, which may differ from its title.
    QString name;
    try {
        // Grid column n shows recordset field n-1, since grid column 0 is the extra hidden one;
        // eraseSearch uses the same offset.
        name = m_rsLookup->fieldName(column - 1);
    } catch (const std::exception &) {
        return;
    }
    const QString criteria = u"["_s + name + u"] Like '"_s + quoted(m_textCautare) + u"%'"_s;
    try {
        m_rsLookup->setFilter(criteria);
    } catch (const std::exception &) {
        return;
    }
    // A character that matches nothing starts the search over: the filter, the typed text and the
    // title are all reset.
    if (m_rsLookup->recordCount() == 0) {
        m_rsLookup->clearFilter();
        m_textCautare.clear();
        m_fraGrid->setTitle(m_tag);
    }
    m_model->refresh();
    setCurrentCell(column);
    focusTo(m_grid);
}

// Backspace removes the last searched character and filters again with the shorter prefix; when
// nothing is left, the full list comes back. An error while filtering also shows the full list.
void FilterPanel::eraseSearch()
{
    if (m_textCautare.isEmpty())
        return;
    m_textCautare.chop(1);
    const int column = currentColumn();
    if (m_textCautare.isEmpty()) {
        m_rsLookup->clearFilter();
        m_fraGrid->setTitle(m_tag);
    } else {
        m_fraGrid->setTitle(m_tag + u" - "_s + m_textCautare);
        QString name;
        try {
            name = m_rsLookup->fieldName(column - 1);
            m_rsLookup->setFilter(u"["_s + name + u"] Like '"_s + quoted(m_textCautare) + u"%'"_s);
        } catch (const std::exception &) {
            m_rsLookup->clearFilter();
        }
    }
    m_model->refresh();
    setCurrentCell(column);
    focusTo(m_grid);
}

void FilterPanel::onFocusChanged(QWidget *old, QWidget *now)
{
    // The grid refuses to give up the focus while it is shown.
    if (m_grid && old == m_grid && now && now != m_grid && isGridShown())
        m_grid->setFocus(Qt::OtherFocusReason);
}

} // namespace lookup
