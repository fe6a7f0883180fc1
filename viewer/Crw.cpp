/*
 * Shows a report in a widget made of two tool bars packed by ToolStrip, a group tree beside a
 * scrolled page view, and a status line with a progress bar. view() reads the rows of the report
 * given to setReport in timed slices run by a zero-interval timer. During engine work a progress
 * hook calls breathe, which lets the event loop run. finishLoad draws the first page; charts are
 * prepared and dropped reports released on later timer turns. m_loading, m_searching, m_printing
 * and m_inEngine gate most actions, and QPointer checks after each engine call notice a viewer or
 * report deleted meanwhile.
 */
#include "viewer/Crw.h"
#include "viewer/CrwMatrixView.h"
#include "viewer/CrwSearchIndex.h"

#include "db/Error.h"
#include "mesaje/Mesaje.h"
#include "report/Format.h"
#include "report/Layout.h"
#include "report/Render.h"
#include "report/Report.h"
#include "viewer/GroupTreeModel.h"
#include "viewer/PageView.h"
#include "viewer/ReportOutput.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <unordered_map>

using namespace Qt::StringLiterals;

namespace report {

namespace {

// Display option numbers; setDisplayOption and displayOption key m_options by them, and
// applyOptions maps each to the tool or part it shows.
constexpr int kOptionExport = 365;
constexpr int kOptionPrint = 263;
constexpr int kOptionRefresh = 254;
constexpr int kOptionSearch = 364;
constexpr int kOptionTreeShown = 259;
constexpr int kOptionTreeButton = 262;
constexpr int kOptionPageButtons = 258;
constexpr int kOptionGoToPage = 253;
constexpr int kOptionTreeExpanded = 370;
constexpr int kOptionPageShadow = 261;
constexpr int kOptionZoom = 260;
constexpr int kOptionWheelTurnsPage = 367;
constexpr int kOptionClickOutline = 264;
constexpr int kOptionProgress = 255;
constexpr int kOptionStop = 340;
constexpr int kOptionStatus = 257;

// Points are 1/72 inch, the screen's logical pixels 1/96.
constexpr double kScreenPixelsPerPoint = 96.0 / 72.0;
// Space in pixels around the page inside the scroll area, kept free by fittedScale.
constexpr int kPageMargin = 12;

// The group of a level that holds a row position, by its place in the sorted rows.
int groupHolding(const std::vector<Group> &groups, std::uint32_t position)
{
    // Groups are sorted by begin and cover half-open ranges, so only the last group beginning at
    // or before the position can hold it. With [0,5), [5,9) and [12,20), position 10 lands on
    // [5,9) and gives -1, since 10 is not below 9; position 3 gives 0.
    auto it = std::upper_bound(groups.begin(), groups.end(), position,
                               [](std::uint32_t pos, const Group &g) { return pos < g.begin; });
    // The position lies before the first group.
    if (it == groups.begin())
        return -1;
    --it;
    return position < it->end ? int(it - groups.begin()) : -1;
}

// Pictures for the tools the style has none for, drawn in the style's dark ink.
enum class DrawnIcon { Printer, Export, Tree };

// Draws each picture twice, in dark ink for the normal state and in grey for the disabled one, so
// a disabled tool looks grey.
QIcon drawnIcon(DrawnIcon kind)
{
    QIcon icon;
    for (const QColor ink : {QColor(40, 40, 40), QColor(150, 150, 150)}) {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(ink, 1.2));
        switch (kind) {
        case DrawnIcon::Printer:
            p.setBrush(Qt::white);
            p.drawRect(QRectF(4.5, 1.5, 7, 5)); // paper going in
            p.setBrush(ink.lighter(250));
            p.drawRect(QRectF(1.5, 6.5, 13, 6)); // body
            p.setBrush(Qt::white);
            p.drawRect(QRectF(4.5, 10.5, 7, 4)); // paper coming out
            break;
        case DrawnIcon::Export:
            p.setBrush(Qt::white);
            p.drawRect(QRectF(1.5, 1.5, 9, 13)); // the page
            p.drawLine(QPointF(6, 8), QPointF(14.5, 8));
            p.drawLine(QPointF(11.5, 5), QPointF(14.5, 8));
            p.drawLine(QPointF(11.5, 11), QPointF(14.5, 8));
            break;
        case DrawnIcon::Tree:
            p.drawLine(QPointF(3.5, 3), QPointF(3.5, 12.5));
            for (double y : {7.5, 12.5})
                p.drawLine(QPointF(3.5, y), QPointF(7, y));
            p.setBrush(ink);
            for (const QRectF &r :
                 {QRectF(1.5, 1.5, 4, 3), QRectF(8, 6, 6.5, 3), QRectF(8, 11, 6.5, 3)})
                p.drawRect(r);
            break;
        }
        p.end();
        // The ink decides which icon mode the pixmap fills.
        icon.addPixmap(pixmap, ink == QColor(40, 40, 40) ? QIcon::Normal : QIcon::Disabled);
    }
    return icon;
}

} // namespace

// The viewer's two tool bars: print, export and view tools first, then pages and search. They
// share one row when it holds both beside the window's reserve, else the second takes a row of
// its own, so that no tool ever hides behind an overflow menu.
class ToolStrip : public QWidget
{
public:
    // Both bars become children of the strip. With height-for-width, the layout gives the strip
    // one or two rows by the width it gets.
    ToolStrip(QToolBar *first, QToolBar *second, QWidget *parent)
        : QWidget(parent), m_first(first), m_second(second)
    {
        first->setParent(this);
        second->setParent(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    void setReserve(int pixels)
    {
        // A negative reserve counts as none.
        m_reserve = std::max(0, pixels);
        relayout();
    }
    void relayout()
    {
        // updateGeometry makes the layout ask heightForWidth again before the bars are placed.
        updateGeometry();
        place();
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // Two rows at most; the second bar never wraps further.
        return oneRow(width) ? rowHeight() : 2 * rowHeight();
    }
    QSize sizeHint() const override
    {
        // The preferred width is the one that fits both bars and the reserve on one row.
        const int width = m_first->sizeHint().width() + m_second->sizeHint().width() + m_reserve;
        return {width, rowHeight()};
    }
    // A minimum width of 0 lets the strip shrink below its bars; they then take two rows.
    QSize minimumSizeHint() const override { return {0, rowHeight()}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        place();
    }

private:
    int rowHeight() const
    {
        return std::max(m_first->sizeHint().height(), m_second->sizeHint().height());
    }
    bool oneRow(int width) const
    {
        // With bars 300 and 250 wide and a reserve of 100, one row holds them from a width of 650
        // up.
        return m_first->sizeHint().width() + m_second->sizeHint().width() + m_reserve <= width;
    }
    void place()
    {
        const int h = rowHeight();
        const int firstWidth = m_first->sizeHint().width();
        if (oneRow(width())) {
            m_first->setGeometry(0, 0, firstWidth, h);
            // On one row the second bar stretches up to the reserve, keeping the reserve free at
            // the right.
            m_second->setGeometry(firstWidth, 0, width() - m_reserve - firstWidth, h);
        } else {
            // On two rows each bar is at least its own hint wide, so at narrow widths a bar runs
            // past the strip's edge rather than shrinking.
            m_first->setGeometry(0, 0, std::max(firstWidth, width() - m_reserve), h);
            m_second->setGeometry(0, h, std::max(m_second->sizeHint().width(), width()), h);
        }
    }

    QToolBar *m_first;
    QToolBar *m_second;
    int m_reserve = 0;
};

// The page view is made without a parent; setWidget below hands it to the scroll area.
Crw::Crw(QWidget *parent)
    : QWidget(parent), m_toolbar(new QToolBar(this)), m_navBar(new QToolBar(this)),
      m_strip(new ToolStrip(m_toolbar, m_navBar, this)), m_pageEdit(new QLineEdit(this)),
      m_pageCountLabel(new QLabel(this)), m_zoomBox(new QComboBox(this)),
      m_searchEdit(new QLineEdit(this)), m_splitter(new QSplitter(this)),
      m_tree(new QTreeView(m_splitter)), m_treeModel(new GroupTreeModel(this)),
      m_scroll(new QScrollArea(m_splitter)), m_pageView(new PageView),
      m_progress(new QProgressBar(this)), m_status(new QLabel(this)), m_statusBar(new QWidget(this))
{
    setObjectName(u"CRW"_s);
    buildToolbar();

    m_tree->setObjectName(u"GroupTree"_s);
    m_tree->setModel(m_treeModel);
    m_tree->setUniformRowHeights(true);
    m_tree->header()->setStretchLastSection(true);
    m_tree->setHeaderHidden(false);
    // A mouse click on a tree node jumps to its group; the keyboard path is set up below.
    connect(m_tree, &QTreeView::clicked, this, &Crw::treeActivated);
    // Enter on a group shows its line selected and gives the page the keys, where a second Enter
    // drills it: the drill from the keyboard alone.
    connect(m_tree, &QTreeView::activated, this, [this](const QModelIndex &index) {
        treeActivated(index);
        m_pageView->setFocus();
    });

    m_scroll->setObjectName(u"PageScroll"_s);
    m_scroll->setWidget(m_pageView);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    // The viewport's events are watched, so that resizes redraw fitted pages and the wheel can
    // turn pages.
    m_scroll->viewport()->installEventFilter(this);
    // The page takes the keys when the viewer is given the focus.
    setFocusProxy(m_scroll);
    // A click on the page selects without telling objectClicked; arrow keys move the selection in
    // a matrix.
    connect(m_pageView, &PageView::clicked, this, &Crw::selectAt);
    connect(m_pageView, &PageView::arrowPressed, this, &Crw::moveMatrixSelection);

    m_splitter->setObjectName(u"Splitter"_s);
    m_splitter->addWidget(m_tree);
    m_splitter->addWidget(m_scroll);
    // Extra width goes to the page while the tree keeps its size.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({300, 800});

    m_progress->setObjectName(u"Progress"_s);
    // A range of 0 to 0 makes the bar show busy motion rather than a percentage.
    m_progress->setRange(0, 0);
    m_progress->setMaximumWidth(220);
    m_progress->setTextVisible(false);
    m_progress->hide();
    m_status->setObjectName(u"Status"_s);
    // The status repeats a searched text, which may be a name that looks like markup.
    m_status->setTextFormat(Qt::PlainText);
    auto *statusLayout = new QHBoxLayout(m_statusBar);
    statusLayout->setContentsMargins(6, 2, 6, 2);
    statusLayout->addWidget(m_status, 1);
    statusLayout->addWidget(m_progress);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_strip);
    layout->addWidget(m_splitter, 1);
    layout->addWidget(m_statusBar);

    // The three single-shot timers use a zero interval, so each slice, search step or redraw runs
    // after the events already waiting.
    m_loadTimer.setSingleShot(true);
    m_loadTimer.setInterval(0);
    connect(&m_loadTimer, &QTimer::timeout, this, &Crw::loadSlice);
    m_searchTimer.setSingleShot(true);
    m_searchTimer.setInterval(0);
    connect(&m_searchTimer, &QTimer::timeout, this, &Crw::searchSlice);
    m_renderTimer.setSingleShot(true);
    m_renderTimer.setInterval(0);
    connect(&m_renderTimer, &QTimer::timeout, this, &Crw::renderCurrent);

    // The history and the option-driven visibility are set up before the first updateControls
    // reads them.
    buildHistory();
    applyOptions();
    updateControls();
}

Crw::~Crw()
{
    // The progress hook is cleared first so that breathe cannot run during destruction; a fetch
    // under way is told to stop.
    if (m_report) {
        m_report->setProgressHook({});
        if (m_inEngine)
            m_report->stop();
        // The reports the viewer owns go before its members: none may call back into it.
        disconnect(m_report, nullptr, this, nullptr);
    }
    // History entries and dropped reports are released here, while every member they might reach
    // still exists.
    m_back.clear();
    m_forward.clear();
    m_dropped.clear();
    m_owned.reset();
}

void Crw::buildToolbar()
{
    QStyle *s = style();
    for (QToolBar *bar : {m_toolbar, m_navBar}) {
        bar->setIconSize(QSize(16, 16));
        bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        bar->setMovable(false);
        bar->setFloatable(false);
    }
    m_toolbar->setObjectName(u"Toolbar"_s);
    m_navBar->setObjectName(u"NavigationBar"_s);
    // The slot may be a member function or a lambda; each action gets its object name so action()
    // can find it later.
    auto add = [&](QToolBar *bar, const char *name, const QIcon &icon, const QString &text,
                   auto slot) {
        QAction *a = bar->addAction(icon, text);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add(m_toolbar, "cmdPrint", drawnIcon(DrawnIcon::Printer), u"Tipareste"_s, &Crw::pressPrint);
    add(m_toolbar, "cmdExport", drawnIcon(DrawnIcon::Export), u"Exporta"_s, &Crw::pressExport);
    add(m_toolbar, "cmdRefresh", s->standardIcon(QStyle::SP_BrowserReload), u"Reimprospateaza"_s,
        &Crw::refresh);
    m_toolbar->addSeparator()->setObjectName(u"sepNavigation"_s);
    add(m_toolbar, "cmdTree", drawnIcon(DrawnIcon::Tree), u"Arborele grupurilor"_s, [this] {
        // Shown, the tree takes the keys: arrows to a group, Enter to its line on the page.
        const bool show = !m_tree->isVisible();
        m_tree->setVisible(show);
        if (show)
            m_tree->setFocus(Qt::ShortcutFocusReason);
    });
    m_toolbar->addSeparator();
    m_zoomBox->setObjectName(u"cmbZoom"_s);
    // The data -1 and -2 mark the fit modes; percentages carry their own value, and the activated
    // handler maps them back.
    m_zoomBox->addItem(u"Latimea paginii"_s, -1);
    m_zoomBox->addItem(u"Pagina intreaga"_s, -2);
    for (int p : {50, 75, 100, 125, 150, 200, 300})
        m_zoomBox->addItem(u"%1%"_s.arg(p), p);
    m_zoomBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // activated fires only on the user's choice, so setZoom setting the current index does not
    // loop back here.
    connect(m_zoomBox, &QComboBox::activated, this, [this](int i) {
        const int p = m_zoomBox->itemData(i).toInt();
        setZoom(p == -1 ? Zoom::FitWidth : p == -2 ? Zoom::FitPage : Zoom::Percent, p);
    });
    m_toolbar->addWidget(m_zoomBox)->setObjectName(u"actZoom"_s);
    m_toolbar->addSeparator();
    add(m_toolbar, "cmdStop", s->standardIcon(QStyle::SP_BrowserStop), u"Opreste"_s, &Crw::stop);

    add(m_navBar, "cmdFirst", s->standardIcon(QStyle::SP_MediaSkipBackward), u"Prima pagina"_s,
        &Crw::firstPage);
    add(m_navBar, "cmdPrevious", s->standardIcon(QStyle::SP_MediaSeekBackward),
        u"Pagina anterioara"_s, &Crw::previousPage);
    m_pageEdit->setObjectName(u"txtPagina"_s);
    // The validator takes 1 to 9999999; the Enter handler turns the shown page number into a
    // zero-based index for showPage.
    m_pageEdit->setValidator(new QIntValidator(1, 9999999, m_pageEdit));
    m_pageEdit->setAlignment(Qt::AlignRight);
    // Room for six digits, so the last page of a million lines reads whole.
    const int frame = 2 * m_pageEdit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    m_pageEdit->setFixedWidth(m_pageEdit->fontMetrics().horizontalAdvance(u"0000000"_s) + frame);
    connect(m_pageEdit, &QLineEdit::returnPressed, this,
            [this] { showPage(m_pageEdit->text().toInt() - 1); });
    m_navBar->addWidget(m_pageEdit)->setObjectName(u"actPagina"_s);
    m_pageCountLabel->setObjectName(u"lblDinPagini"_s);
    // The label is sized for the widest " din N+ " it shows, so its width does not jump as pages
    // are counted.
    m_pageCountLabel->setFixedWidth(
        m_pageCountLabel->fontMetrics().horizontalAdvance(u" din 000000+ "_s));
    m_navBar->addWidget(m_pageCountLabel)->setObjectName(u"actDinPagini"_s);
    add(m_navBar, "cmdNext", s->standardIcon(QStyle::SP_MediaSeekForward), u"Pagina urmatoare"_s,
        &Crw::nextPage);
    add(m_navBar, "cmdLast", s->standardIcon(QStyle::SP_MediaSkipForward), u"Ultima pagina"_s,
        &Crw::lastPage);
    m_navBar->addSeparator();
    m_searchEdit->setObjectName(u"txtCauta"_s);
    m_searchEdit->setPlaceholderText(u"Cauta in raport"_s);
    m_searchEdit->setClearButtonEnabled(true);
    // Fifteen characters of the text sought stay in sight beside the clear button.
    m_searchEdit->setFixedWidth(m_searchEdit->fontMetrics().averageCharWidth() * 15 + frame +
                                m_searchEdit->fontMetrics().height() + 12);
    connect(m_searchEdit, &QLineEdit::returnPressed, this, [this] { find(m_searchEdit->text()); });
    m_navBar->addWidget(m_searchEdit)->setObjectName(u"actCauta"_s);
    add(m_navBar, "cmdSearch", s->standardIcon(QStyle::SP_FileDialogContentsView),
        u"Cauta urmatorul"_s, [this] { find(m_searchEdit->text()); });

    // Keys of a page viewer; they act only while the focus is inside the viewer. Alt and a letter
    // are the access keys of the tools that have no caption.
    const auto alt = [](Qt::Key key) { return QKeySequence(Qt::ALT | key); };
    const std::pair<const char *, QList<QKeySequence>> keys[] = {
        {"cmdPrint", {alt(Qt::Key_T), QKeySequence::Print}},
        {"cmdExport", {alt(Qt::Key_E)}},
        {"cmdRefresh", {alt(Qt::Key_R), QKeySequence(Qt::Key_F5)}},
        {"cmdTree", {alt(Qt::Key_G)}},
        // Escape too, since a load or a search is the only thing in the viewer to take back.
        {"cmdStop", {alt(Qt::Key_O), QKeySequence(Qt::Key_Escape)}},
        {"cmdFirst", {QKeySequence(Qt::CTRL | Qt::Key_Home)}},
        {"cmdPrevious", {QKeySequence(Qt::CTRL | Qt::Key_PageUp)}},
        {"cmdNext", {QKeySequence(Qt::CTRL | Qt::Key_PageDown)}},
        {"cmdLast", {QKeySequence(Qt::CTRL | Qt::Key_End)}},
        {"cmdSearch", {QKeySequence(Qt::Key_F3)}}};
    // Each action is added to the viewer as well, so with WidgetWithChildrenShortcut its keys work
    // wherever the focus is inside the viewer. The tooltip names the first key.
    for (const auto &[name, sequences] : keys) {
        QAction *a = action(QString::fromLatin1(name));
        a->setShortcuts(sequences);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        a->setToolTip(a->text() + u" ("_s + sequences.front().toString(QKeySequence::NativeText) +
                      u')');
        addAction(a);
    }
    // The boxes take the focus from their access keys.
    const std::tuple<QWidget *, QString, QList<QKeySequence>> boxes[] = {
        {m_pageEdit, u"Mergi la pagina"_s, {alt(Qt::Key_P)}},
        {m_zoomBox, u"Marime"_s, {alt(Qt::Key_M)}},
        {m_searchEdit, u"Cauta in raport"_s, {alt(Qt::Key_C), QKeySequence::Find}}};
    // Each box gets a hidden action holding its keys; for the line edits the text is also
    // selected, so typing replaces it.
    for (const auto &[box, text, sequences] : boxes) {
        box->setToolTip(text + u" ("_s + sequences.front().toString(QKeySequence::NativeText) +
                        u')');
        auto *focusKey = new QAction(this);
        focusKey->setShortcuts(sequences);
        focusKey->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(focusKey, &QAction::triggered, this, [box = box] {
            box->setFocus(Qt::ShortcutFocusReason);
            if (auto *edit = qobject_cast<QLineEdit *>(box))
                edit->selectAll();
        });
        addAction(focusKey);
    }
}

void Crw::setToolbarReserve(int pixels)
{
    m_strip->setReserve(pixels);
}

QAction *Crw::action(const QString &objectName) const
{
    // The first bar is searched before the second. Widget actions named at addWidget, such as
    // actZoom, are found too, and an unknown name gives null.
    if (QAction *a = m_toolbar->findChild<QAction *>(objectName))
        return a;
    return m_navBar->findChild<QAction *>(objectName);
}

void Crw::setDisplayOption(int number, bool value)
{
    // A changed option takes effect at once.
    m_options[number] = value;
    applyOptions();
}

void Crw::applyOptions()
{
    action(u"cmdExport"_s)->setVisible(displayOption(kOptionExport));
    action(u"cmdPrint"_s)->setVisible(displayOption(kOptionPrint));
    action(u"cmdRefresh"_s)->setVisible(displayOption(kOptionRefresh));
    action(u"actCauta"_s)->setVisible(displayOption(kOptionSearch));
    action(u"cmdSearch"_s)->setVisible(displayOption(kOptionSearch));
    action(u"cmdTree"_s)->setVisible(displayOption(kOptionTreeButton));
    for (const char *n : {"cmdFirst", "cmdPrevious", "cmdNext", "cmdLast"})
        action(QString::fromLatin1(n))->setVisible(displayOption(kOptionPageButtons));
    action(u"actPagina"_s)->setVisible(displayOption(kOptionGoToPage));
    action(u"actDinPagini"_s)->setVisible(displayOption(kOptionGoToPage));
    action(u"actZoom"_s)->setVisible(displayOption(kOptionZoom));
    action(u"cmdStop"_s)->setVisible(displayOption(kOptionStop));
    m_pageView->setShadow(displayOption(kOptionPageShadow));
    // The progress bar shows only while a load runs. The status bar stays while either the status
    // or the progress option is on.
    m_progress->setVisible(m_loading && displayOption(kOptionProgress));
    m_statusBar->setVisible(displayOption(kOptionStatus) || displayOption(kOptionProgress));
    m_status->setVisible(displayOption(kOptionStatus));
    // Hidden tools change the bars' widths, so the strip is laid out again.
    m_strip->relayout();
}

void Crw::setOutput(ReportOutput *output)
{
    m_output = output;
}

ReportOutput &Crw::output()
{
    // With no output set, one is made on first use and kept for later calls.
    if (m_output)
        return *m_output;
    if (!m_ownOutput)
        m_ownOutput = std::make_unique<ReportOutput>();
    return *m_ownOutput;
}

void Crw::setMessages(window::Mesaje *messages)
{
    m_messages = messages;
}

void Crw::showMessage(const QString &text)
{
    // When no message sink is set, a message box owned by the viewer is made once and used from
    // then on, until setMessages replaces it.
    if (!m_messages) {
        if (!m_ownMessages)
            m_ownMessages = std::make_unique<window::MesajeBox>(this);
        m_messages = m_ownMessages.get();
    }
    m_messages->AfiseazaMesaj(text, window::kIconError, window::kButtonsOk, u"Eroare"_s, 0, 0);
}

void Crw::setReport(Report *report)
{
    // Setting the current report again keeps its loaded state.
    if (m_report == report)
        return;
    // A load in progress is abandoned. If the engine is running, stop makes its fetch return, and
    // the slice that called it sees the report changed and ends without finishLoad.
    if (m_loading) {
        m_loadTimer.stop();
        m_loading = false;
        // A read under way is left to end at once; its report is the caller's again.
        if (m_report) {
            m_report->setProgressHook({});
            if (m_inEngine)
                m_report->stop();
        }
    }
    m_searchTimer.stop();
    m_searching = false;
    // The old report keeps nothing pointing back at the viewer: hook cleared and its signals
    // disconnected.
    if (m_report) {
        // Charts still being summed on the old report stop at their next turn.
        m_report->setProgressHook({});
        disconnect(m_report, nullptr, this, nullptr);
    }
    m_report = report;
    m_pendingErrors.clear();
    // Tree, page, search state, drill frame and matrix all belong to the old report and are reset.
    m_treeModel->setReport(nullptr);
    m_pageView->clearPage();
    m_page = 0;
    m_hit = {};
    m_searchText.clear();
    m_searchEdit->clear();
    m_searchIndex.reset();
    m_pageView->setDrillFrame({});
    m_pageView->setArrowsSelect(false);
    m_matrix.reset();
    // A report set from outside starts a new history; Back and Forward set theirs themselves.
    if (!m_restoring)
        forgetHistory();
    if (report) {
        connect(report, &Report::reportError, this, &Crw::engineError);
        // When the report object is destroyed, its load and search end and the views it fed are
        // cleared.
        connect(report, &QObject::destroyed, this, [this] {
            m_loadTimer.stop();
            m_loading = m_searching = false;
            m_treeModel->setReport(nullptr);
            m_pageView->clearPage();
            updateControls();
        });
    }
    updateControls();
}

bool Crw::busy() const
{
    return m_loading || m_searching || m_printing;
}

void Crw::view()
{
    // No report, or a load already running, leaves things as they are.
    if (!m_report || m_loading)
        return;
    m_loading = true;
    // With m_started false, the first slice emits loadingStarted before reading.
    m_started = false;
    // The viewer takes the keys from the start, so that its stop keys work while rows load and its
    // page and search keys once they are shown.
    if (isVisible() && !isAncestorOf(QApplication::focusWidget()))
        m_scroll->setFocus(Qt::OtherFocusReason);
    // The hook runs during engine work, where breathe lets the event loop run.
    m_report->setProgressHook([this] { breathe(); });
    m_progress->setRange(0, 0);
    m_status->setText(u"Se citesc randurile raportului ..."_s);
    applyOptions();
    updateControls();
    // The first slice runs once the events already waiting have been handled.
    m_loadTimer.start();
}

void Crw::loadSlice()
{
    if (!m_report) {
        m_loading = false;
        return;
    }
    // loadingStarted is emitted once per load. A handler may clear the report or stop the load,
    // which is checked right after.
    if (!m_started) {
        m_started = true;
        emit loadingStarted(kLoadingReport);
        if (!m_report || !m_loading)
            return;
    }
    // Both the report and the viewer may be deleted while breathe runs the event loop, so both are
    // watched.
    const QPointer<Report> report = m_report;
    const QPointer<Crw> self(this);
    m_breath.start();
    m_inEngine = true;
    bool done = false;
    try {
        // The breath clock is restarted whenever the hook lets the event loop run.
        while (report && report == m_report && m_loading && !(done = report->fetch(kSliceRows)) &&
               m_breath.elapsed() < kSliceMs) {
        }
    } catch (const db::Error &) {
        // The engine has raised the report error; the rows read so far stay shown.
        done = true;
    }
    // The viewer itself is gone, so no member may be touched.
    if (!self)
        return;
    m_inEngine = false;
    // The report was replaced or deleted while the event loop ran inside the fetch.
    if (!report || report != m_report || !m_loading)
        return;
    // More rows remain: the count read so far is shown and the next slice is queued.
    if (!done) {
        m_status->setText(u"Randuri citite: %1"_s.arg(
            QLocale(QLocale::Romanian).toString(qulonglong(m_report->rowCount()))));
        m_loadTimer.start();
        return;
    }
    finishLoad();
}

void Crw::breathe()
{
    // The event loop runs at most once every kBreathMs, however often the engine calls the hook.
    if (m_breath.elapsed() < kBreathMs)
        return;
    const QPointer<Crw> self(this);
    QCoreApplication::processEvents();
    // The clock restarts only if the viewer survived the events.
    if (self)
        m_breath.start();
}

void Crw::finishLoad()
{
    const QPointer<Crw> self(this);
    const QPointer<Report> report = m_report;
    // A report that is not ready ends the load with no page drawn.
    if (report && report->isReady()) {
        m_treeModel->setReport(report);
        // The tree shows only when its option is on and the report has group levels.
        m_tree->setVisible(displayOption(kOptionTreeShown) && report->groupLevelCount() > 0);
        if (displayOption(kOptionTreeExpanded))
            m_tree->expandToDepth(0);
        // The tree's groups are those of the lines, not the matrix's pages.
        if (matrixView())
            m_tree->hide();
        m_page = 0;
        // The load ends once the first page is drawn; its charts let the event loop run between
        // them.
        m_breath.start();
        // While the first page is drawn, m_inEngine tells stop, refresh and prepareCharts that the
        // engine is busy.
        m_inEngine = true;
        renderCurrent();
        if (!self)
            return;
        m_inEngine = false;
        // A report replaced during drawing is left alone, since the new one runs its own load.
        if (report != m_report || !m_loading)
            return;
    }
    if (m_report)
        m_report->setProgressHook({});
    m_loading = false;
    m_progress->hide();
    updateControls();
    // Errors queued during the load are shown now that m_loading is false.
    deliverErrors();
    emit loadingFinished(kLoadingReport);
    // Chart preparation and the release of dropped reports wait for later event loop turns, after
    // the first page is on screen.
    QTimer::singleShot(0, this, &Crw::prepareCharts);
    QTimer::singleShot(0, this, &Crw::releaseDropped);
}

void Crw::prepareCharts()
{
    // Nothing is prepared while a load or other engine work runs.
    if (!m_report || !m_report->isReady() || m_loading || m_inEngine)
        return;
    const QPointer<Crw> self(this);
    const QPointer<Report> report = m_report;
    report->setProgressHook([this] { breathe(); });
    m_breath.start();
    m_inEngine = true;
    ++m_chartFrames;
    // Counts nested chart preparations. On an exception the guard lowers the count, but only if
    // the viewer still exists; the normal path dismisses it and lowers the count by hand.
    auto frame = qScopeGuard([this, self] {
        if (self)
            --m_chartFrames;
    });
    // A report left meanwhile (Back, a drill) stops its summing, so the next one draws at once;
    // its charts are summed when its pages draw them.
    report->layout().prepareCharts([this, report] { return report == m_report; });
    if (!self)
        return;
    frame.dismiss();
    --m_chartFrames;
    m_inEngine = false;
    // After the page asked for meanwhile is painted: releasing a large report takes a while.
    QTimer::singleShot(0, this, &Crw::releaseDropped);
    if (report)
        report->setProgressHook({});
}

void Crw::stop()
{
    // A running search is stopped and reported as not completed.
    if (m_searching) {
        m_searchTimer.stop();
        m_searching = false;
        m_status->setText(u"Cautarea a fost oprita."_s);
        updateControls();
        emit searchFinished(false);
    }
    if (!m_loading || !m_report)
        return;
    // Inside the engine, only the request to stop is made; the fetch returns to the running slice,
    // which finishes the load.
    if (m_inEngine) {
        // The fetch under way ends as soon as the event loop returns to it, and the slice
        // that called it finishes the load.
        m_report->stop();
        m_status->setText(u"Se opreste citirea ..."_s);
        return;
    }
    m_loadTimer.stop();
    // When stopped before the first slice ran, loadingStarted is still emitted so that it pairs
    // with loadingFinished.
    if (!m_started) {
        m_started = true;
        emit loadingStarted(kLoadingReport);
    }
    const QPointer<Crw> self(this);
    const QPointer<Report> report = m_report;
    // Grouping the rows read so far lets the event loop run too.
    m_breath.start();
    m_inEngine = true;
    // Between slices the report is stopped directly; it groups the rows read so far, and
    // finishLoad then shows them.
    report->stop();
    if (!self)
        return;
    m_inEngine = false;
    if (report == m_report && m_loading)
        finishLoad();
}

void Crw::refresh()
{
    // Charts being summed ahead hold the layout that reading again would drop.
    if (!m_report || busy() || m_inEngine)
        return;
    // The report reads again, the views made from its old rows are dropped, and view() starts a
    // new load.
    m_report->reload();
    m_matrix.reset();
    m_searchIndex.reset();
    m_treeModel->setReport(nullptr);
    m_pageView->clearPage();
    m_hit = {};
    view();
}

void Crw::engineError(const QString &text, long code)
{
    // Errors are queued. During a load, finishLoad delivers them; otherwise they go on the next
    // event loop turn.
    m_pendingErrors.push_back({text, code});
    // An error raised while a page is drawn is told once the drawing is over.
    if (!m_loading)
        QTimer::singleShot(0, this, &Crw::deliverErrors);
}

void Crw::deliverErrors()
{
    while (!m_pendingErrors.empty()) {
        // The front error is copied before it is erased, since a handler may queue more errors;
        // the loop also delivers those.
        const PendingError e = m_pendingErrors.front();
        m_pendingErrors.erase(m_pendingErrors.begin());
        bool useDefault = true;
        emit reportError(e.text, e.code, useDefault);
        // A handler that sets useDefault to false takes over the error, and no message box is
        // shown.
        if (useDefault)
            showMessage(e.text);
    }
}

int Crw::knownPageCount() const
{
    // A matrix knows its page count at once. Lines report -1 until layout is complete, since the
    // pages laid out so far are only a lower bound.
    if (const MatrixView *view = matrixView())
        return int(view->sheet.pages.size());
    if (!m_report || !m_report->isReady() || !m_report->layout().isComplete())
        return -1;
    return m_report->layout().pagesLaidOut();
}

void Crw::showPage(int pageIndex)
{
    if (!m_report || !m_report->isReady() || m_loading)
        return;
    if (MatrixView *view = matrixView()) {
        // Matrix pages are clamped to the sheet, and the view scrolls back to the top.
        m_page = std::clamp(pageIndex, 0, std::max(0, int(view->sheet.pages.size()) - 1));
        renderMatrix(*view);
        m_scroll->verticalScrollBar()->setValue(0);
        return;
    }
    Layout &layout = m_report->layout();
    if (pageIndex < 0)
        pageIndex = 0;
    // A page past the end falls back to the last one laid out: with 12 pages, a request for 20
    // shows index 11.
    if (!layout.layoutUntil(pageIndex))
        pageIndex = std::max(0, layout.pagesLaidOut() - 1);
    // The page already shown keeps its image and scroll position; only the controls are refreshed.
    if (pageIndex == m_page && m_pageView->hasPage()) {
        updateControls();
        return;
    }
    m_page = pageIndex;
    renderCurrent();
    m_scroll->verticalScrollBar()->setValue(0);
}

void Crw::firstPage()
{
    showPage(0);
}
void Crw::previousPage()
{
    showPage(m_page - 1);
}
void Crw::nextPage()
{
    showPage(m_page + 1);
}
void Crw::lastPage()
{
    if (!m_report || !m_report->isReady() || m_loading)
        return;
    if (const MatrixView *view = matrixView()) {
        showPage(int(view->sheet.pages.size()) - 1);
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // pageCount may lay out every page, so the wait cursor shows meanwhile.
    const int pages = m_report->layout().pageCount();
    QApplication::restoreOverrideCursor();
    showPage(pages - 1);
}

void Crw::setZoom(Zoom mode, int percent)
{
    m_zoom = mode;
    if (mode == Zoom::Percent)
        m_percent = std::clamp(percent, 10, 800);
    const int item = m_zoomBox->findData(mode == Zoom::FitWidth  ? -1
                                         : mode == Zoom::FitPage ? -2
                                                                 : m_percent);
    // A percentage not listed, such as 110, leaves the combo's selection as it was.
    if (item >= 0)
        m_zoomBox->setCurrentIndex(item);
    renderCurrent();
}

double Crw::fittedScale(QSizeF page) const
{
    // The scale is in screen pixels per point; the current one is kept if no mode applies.
    double scale = m_scale;
    // Two pixels spare, so rounding the image up never brings a horizontal scroll bar.
    const QSize room =
        m_scroll->viewport()->size() - QSize(2 * kPageMargin + 2, 2 * kPageMargin + 2);
    switch (m_zoom) {
    case Zoom::FitWidth: {
        int width = room.width();
        // A page taller than the view brings a vertical scroll bar, which takes its width.
        if (!m_scroll->verticalScrollBar()->isVisible() &&
            page.height() * width / page.width() > room.height())
            width -= m_scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scroll);
        // With an 800-pixel viewport, the room is 774; a page 595 points wide gives about 1.30,
        // never below 0.2.
        scale = std::max(0.2, width / page.width());
        break;
    }
    case Zoom::FitPage:
        scale = std::max(0.2, std::min(room.width() / page.width(), room.height() / page.height()));
        break;
    case Zoom::Percent:
        // 100% gives 96/72, about 1.33 pixels per point, so a page shows at its printed size.
        scale = kScreenPixelsPerPoint * m_percent / 100.0;
        break;
    }
    return scale;
}

void Crw::renderCurrent()
{
    if (!m_report || !m_report->isReady()) {
        m_pageView->clearPage();
        return;
    }
    if (MatrixView *view = matrixView()) {
        renderMatrix(*view);
        return;
    }
    m_pageView->setArrowsSelect(false);
    Layout &layout = m_report->layout();
    // A page number beyond the layout drops back to its last page.
    if (!layout.layoutUntil(m_page))
        m_page = std::max(0, layout.pagesLaidOut() - 1);
    m_scale = fittedScale(layout.pageSize());
    const double ratio = devicePixelRatioF();
    // renderPage takes pixels per inch: scale times 72, times the device ratio, so the image stays
    // sharp on high-density screens.
    QImage image = renderPage(*m_report, m_page, m_scale * 72.0 * ratio);
    image.setDevicePixelRatio(ratio);
    m_pageView->setPage(image, m_scale);
    // The outline of a search hit or click is drawn only on its own page.
    if (m_hit.page == m_page)
        m_pageView->setHighlight(m_hit.rect);
    updateControls();
    emit pageShown(m_page);
}

void Crw::updateControls()
{
    const bool ready = m_report && m_report->isReady() && !m_loading;
    // -1 means the page count is still unknown, so Next and Last stay enabled and the label reads
    // " din N+ ".
    const int known = knownPageCount();
    for (const char *n : {"cmdPrint", "cmdExport", "cmdRefresh", "cmdSearch", "cmdTree"})
        action(QString::fromLatin1(n))->setEnabled(ready && !m_searching);
    action(u"cmdFirst"_s)->setEnabled(ready && m_page > 0);
    action(u"cmdPrevious"_s)->setEnabled(ready && m_page > 0);
    action(u"cmdNext"_s)->setEnabled(ready && (known < 0 || m_page + 1 < known));
    action(u"cmdLast"_s)->setEnabled(ready && (known < 0 || m_page + 1 < known));
    action(u"cmdStop"_s)->setEnabled(m_loading || m_searching);
    m_pageEdit->setEnabled(ready);
    m_zoomBox->setEnabled(ready);
    m_searchEdit->setEnabled(ready || m_searching);
    // Without a ready report the page box and count label are cleared rather than left showing old
    // numbers.
    if (!ready) {
        m_pageEdit->clear();
        m_pageCountLabel->clear();
        return;
    }
    m_pageEdit->setText(QString::number(m_page + 1));
    m_pageCountLabel->setText(known < 0 ? u" din %1+ "_s.arg(m_report->layout().pagesLaidOut())
                                        : u" din %1 "_s.arg(known));
    // The status line is left alone during a search, which writes its own progress there.
    if (!m_searching) {
        QString text = u"Pagina %1"_s.arg(m_page + 1);
        if (known >= 0)
            text += u" din %1"_s.arg(known);
        text += u"   Randuri: %1"_s.arg(
            QLocale(QLocale::Romanian).toString(qulonglong(m_report->rowCount())));
        if (m_report->wasStopped())
            text += u"   (citire oprita)"_s;
        m_status->setText(text);
    }
}

QRectF Crw::groupHeaderRect(int page, int level, std::uint32_t group)
{
    Layout &layout = m_report->layout();
    // Only the group's own header band counts, not one continued from a previous page.
    for (const Band &b : layout.pageBands(page))
        if (b.type == Band::Type::GroupHeader && b.level == level && b.index == group &&
            !b.continued) {
            // The header's own text is outlined, not the paper's margins.
            const QRectF band(0, b.y, layout.pageSize().width(), b.height);
            const QString label = m_report->groupLabel(level, m_report->groups(level)[group]);
            for (const Item &it : layout.pageItems(page))
                if (it.kind == Item::Kind::Text && band.contains(it.rect.center()) &&
                    it.text.contains(label))
                    return it.rect;
            // With no text item holding the label inside the band, the whole band is outlined.
            return band;
        }
    // An empty rectangle means the group has no header on this page.
    return {};
}

void Crw::jumpToGroup(int level, std::uint32_t group)
{
    // Anything out of range, or no ready report, leaves the view as it is.
    if (!m_report || !m_report->isReady() || m_loading || level < 0 ||
        level >= m_report->groupLevelCount() || group >= m_report->groups(level).size())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Layout &layout = m_report->layout();
    const Group &g = m_report->groups(level)[group];
    // The group's header may stand at the foot of the page before the one holding its first row,
    // so that page is tried when this one has none.
    int page = layout.pageOfPosition(g.begin);
    QRectF where = groupHeaderRect(page, level, group);
    if (where.isEmpty() && page > 0 && !(where = groupHeaderRect(page - 1, level, group)).isEmpty())
        --page;
    QApplication::restoreOverrideCursor();
    // The header's own text, when the summary shows the group as a line, is outlined instead.
    if (where.isEmpty()) {
        const QString label = m_report->groupLabel(level, g);
        for (const Item &it : layout.pageItems(page))
            if (it.kind == Item::Kind::Text && it.text == label) {
                where = it.rect;
                break;
            }
    }
    // The hit records the page, the outline and the group's label.
    m_hit = {page, where, m_report->groupLabel(level, g)};
    m_page = page;
    renderCurrent();
    if (!where.isEmpty()) {
        const QRect r = m_pageView->toWidget(where);
        // The header is scrolled to 20 pixels below the top of the view.
        m_scroll->verticalScrollBar()->setValue(std::max(0, r.top() - 20));
    }
    const QModelIndex index = m_treeModel->indexOf(level, group);
    // The tree's current node changes only when it differs, so a jump started from the tree leaves
    // its selection alone.
    if (index.isValid() && m_tree->currentIndex() != index)
        m_tree->setCurrentIndex(index);
}

void Crw::treeActivated(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const auto [level, group] = GroupTreeModel::node(index);
    jumpToGroup(level, group);
}

EventInfo Crw::valuesAt(int page, QPointF point, QRectF *itemRect, int *innerLevel,
                        std::uint32_t *innerGroup)
{
    Layout &layout = m_report->layout();
    const std::vector<Item> items = layout.pageItems(page);
    const Item *clicked = nullptr;
    // The smallest text item under the point wins, so a field inside a larger box is picked over
    // the box.
    for (const Item &it : items)
        if (it.kind == Item::Kind::Text && !it.text.isEmpty() && it.rect.contains(point) &&
            (!clicked ||
             it.rect.width() * it.rect.height() < clicked->rect.width() * clicked->rect.height()))
            clicked = &it;
    if (!clicked)
        return {};
    *itemRect = clicked->rect;
    QStringList values;
    const int levels = m_report->groupLevelCount();
    std::vector<int> chain(std::size_t(levels), -1);
    // Only the first band lying under the point is used.
    for (const Band &b : layout.pageBands(page)) {
        if (point.y() < b.y || point.y() >= b.y + b.height)
            continue;
        int level = -1;
        std::uint32_t group = 0;
        // A detail row of a full report gives every level's group by its row position.
        if (b.type == Band::Type::Detail && !m_report->definition().summary) {
            for (int l = 0; l < levels; ++l)
                chain[std::size_t(l)] = groupHolding(m_report->groups(l), b.index);
        } else if (b.type == Band::Type::Detail && levels > 0) {
            level = levels - 1;
            group = b.index;
        } else if ((b.type == Band::Type::GroupHeader || b.type == Band::Type::GroupFooter ||
                    b.type == Band::Type::GroupChart) &&
                   b.level >= 0) {
            level = b.level;
            group = b.index;
        }
        // From the band's group the walk climbs through each parent up to the top level; a level
        // of -1 skips the walk.
        for (int l = level; l >= 0 && group < m_report->groups(l).size(); --l) {
            chain[std::size_t(l)] = int(group);
            const int up = m_report->groups(l)[group].parent;
            if (up < 0)
                break;
            group = std::uint32_t(up);
        }
        break;
    }
    *innerLevel = -1;
    // The labels run from the outermost level down and stop at the first level with no group, so
    // innerLevel is the deepest level of an unbroken chain, or -1.
    for (int l = 0; l < levels; ++l) {
        const int g = chain[std::size_t(l)];
        if (g < 0)
            break;
        values << m_report->groupLabel(l, m_report->groups(l)[std::size_t(g)]);
        *innerLevel = l;
        *innerGroup = std::uint32_t(g);
    }
    // The clicked text always comes last.
    values << clicked->text;
    return EventInfo(values);
}

void Crw::clickAt(QPointF pagePoint)
{
    pick(pagePoint, true);
}

void Crw::selectAt(QPointF pagePoint)
{
    pick(pagePoint, false);
}

void Crw::pick(QPointF pagePoint, bool notify)
{
    if (!m_report || !m_report->isReady() || m_loading)
        return;
    // In a matrix a click only selects a cell; valuesAt and the notification are not used.
    if (matrixView()) {
        // A matrix's figure is picked for the keys and the drill; it tells no notification.
        std::size_t row = 0;
        int column = -1;
        if (matrixCellAt(pagePoint, &row, &column))
            selectMatrixCell(row, column);
        return;
    }
    QRectF rect;
    int level = -1;
    std::uint32_t group = 0;
    const EventInfo info = valuesAt(m_page, pagePoint, &rect, &level, &group);
    if (info.count() == 0)
        return;
    if (notify) {
        bool useDefault = true;
        // Positions go out in twips of the page, as the window measures its own controls.
        emit objectClicked(int(pagePoint.x() * 20), int(pagePoint.y() * 20), info, useDefault);
        if (!useDefault) {
            // The handler declined the viewer's own action: the click's outline goes too.
            m_hit = {};
            m_pageView->setHighlight({});
            return;
        }
        if (!displayOption(kOptionClickOutline))
            return;
    }
    // A single click selects whatever the click-outline option says: Enter drills the selection.
    m_hit = {m_page, rect, info.item(info.count()).value};
    m_pageView->setHighlight(rect);
    // The tree follows the click to the group under it.
    selectGroupAt(m_page, pagePoint);
}

void Crw::selectGroupAt(int page, QPointF point)
{
    QRectF rect;
    int level = -1;
    std::uint32_t group = 0;
    valuesAt(page, point, &rect, &level, &group);
    if (level < 0)
        return;
    const QModelIndex index = m_treeModel->indexOf(level, group);
    if (index.isValid()) {
        m_tree->scrollTo(index);
        m_tree->setCurrentIndex(index);
    }
}

void Crw::pressPrint()
{
    if (!m_report || !m_report->isReady() || busy())
        return;
    bool useDefault = true;
    emit printButtonClicked(useDefault);
    // A handler may decline the print or drop the report, both checked before printing.
    if (!useDefault || !m_report)
        return;
    // m_printing keeps the viewer busy while printing; the current page is passed counted from 1.
    m_printing = true;
    try {
        output().print(*m_report, true, window(), m_page + 1);
    } catch (const db::Error &e) {
        m_printing = false;
        // A print failure is shown as its number followed by its description.
        showMessage(QString::number(e.number()) + u' ' + e.description());
    }
    m_printing = false;
}

void Crw::pressExport()
{
    if (!m_report || !m_report->isReady() || busy() || !displayOption(kOptionExport))
        return;
    bool useDefault = true;
    emit exportButtonClicked(useDefault);
    if (!useDefault || !m_report)
        return;
    m_printing = true;
    try {
        output().exportReport(*m_report, true, window());
    } catch (const db::Error &e) {
        m_printing = false;
        showMessage(QString::number(e.number()) + u' ' + e.description());
    }
    m_printing = false;
}

void Crw::operationAfterPrinterSetup(bool redraw)
{
    // A redraw is skipped while the viewer is busy.
    if (redraw && !busy())
        renderCurrent();
}

void Crw::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only the fit modes depend on the size; the timer folds a burst of resizes into one redraw.
    if (m_zoom != Zoom::Percent && m_pageView->hasPage())
        m_renderTimer.start();
}

bool Crw::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll->viewport()) {
        if (event->type() == QEvent::Resize && m_zoom != Zoom::Percent && m_pageView->hasPage())
            m_renderTimer.start();
        if (event->type() == QEvent::Wheel && displayOption(kOptionWheelTurnsPage)) {
            auto *wheel = static_cast<QWheelEvent *>(event);
            QScrollBar *bar = m_scroll->verticalScrollBar();
            const int dy = wheel->angleDelta().y();
            // At the bottom, a downward turn moves to the next page unless this is the last known
            // page. With the count unknown, showPage stops at the end.
            if (dy < 0 && bar->value() == bar->maximum() && m_page + 1 != knownPageCount()) {
                nextPage();
                return true;
            }
            if (dy > 0 && bar->value() == bar->minimum() && m_page > 0) {
                // At the top, an upward turn goes back one page and scrolls it to its bottom, so
                // reading goes on upwards.
                showPage(m_page - 1);
                bar->setValue(bar->maximum());
                return true;
            }
        }
    }
    // Turns within a page, and every other event, go on as usual.
    return QWidget::eventFilter(watched, event);
}

} // namespace report
