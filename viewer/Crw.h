#pragma once

#include "report/Report.h"
#include "viewer/EventInfo.h"

#include <QDate>
#include <QElapsedTimer>
#include <QMap>
#include <QPointer>
#include <QRectF>
#include <QTimer>
#include <QWidget>

#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QScrollArea;
class QSplitter;
class QToolBar;
class QTreeView;

namespace window {
class Mesaje;
}

namespace report {

class Report;
class ReportOutput;
struct Band;
struct Item;
class PageView;
class GroupTreeModel;
class ToolStrip;

// The report viewer: a toolbar, a group tree and a page view over one report.
//
// Display options by number (all True until set). The module relies on 365 only; the others
// switch the viewer's features as follows:
//
//   number  feature when True
//   365     export button
//   263     print button
//   254     refresh button
//   364     search box and its find-next button
//   259     group tree shown when a report opens (False: hidden until its button is pressed)
//   262     group tree button
//   258     first, previous, next and last page buttons
//   253     go-to-page box
//   370     group tree opens with its first level expanded
//   261     page drawn with a frame and a shadow
//   260     zoom box
//   367     the mouse wheel turns the page past the page's end
//   264     a click outlines the clicked value and selects its group in the tree
//   255     progress bar while rows load
//   340     stop button
//   257     status line (page N of M, rows read)
//
// Events are signals whose handlers must be connected directly (the default for a receiver on
// the viewer's thread): a flag left True lets the viewer do its own action, False cancels it.
class Crw : public QWidget
{
    Q_OBJECT
public:
    // The kind passed with the loading events: reading and grouping the report's rows.
    static constexpr long kLoadingReport = 1;
    // Rows read from the report's command in one go, between two looks at the clock.
    static constexpr std::size_t kSliceRows = 2048;
    // Time the viewer keeps the event loop waiting while it reads rows.
    static constexpr int kSliceMs = 25;
    // Longest wait for the event loop while the engine is inside one long step.
    static constexpr int kBreathMs = 20;

    explicit Crw(QWidget *parent = nullptr);
    ~Crw() override;

    // The report shown next; the caller owns it and keeps it alive until the next set.
    void setReport(Report *report);
    Report *report() const { return m_report; }
    // Returns at once; rows are read in slices from the event loop and the events tell the rest.
    void view();
    bool busy() const;
    // After printer setup: True redraws the page for the printer's choice; False leaves it.
    void operationAfterPrinterSetup(bool redraw);
    void setDisplayOption(int number, bool value);
    bool displayOption(int number) const { return m_options.value(number, true); }

    // Printing and export of the shown report (by default the viewer's own; the module gives
    // the one it keeps beside each report).
    void setOutput(ReportOutput *output);
    ReportOutput &output();
    // Messages of the viewer's own error display go through this message box.
    void setMessages(window::Mesaje *messages);

    // Navigation, zoom and search, as the toolbar does them.
    int currentPage() const { return m_page; } // 0-based
    // The number of pages once every page is laid out, else -1.
    int knownPageCount() const;
    void showPage(int pageIndex);
    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();
    enum class Zoom { FitWidth, FitPage, Percent };
    void setZoom(Zoom mode, int percent = 100);
    double pixelsPerPoint() const { return m_scale; }
    // Finds the next place where the text occurs, from the current hit on, over every page.
    void find(const QString &text);
    struct Hit
    {
        int page = -1;
        QRectF rect;
        QString text;
    };
    Hit currentHit() const { return m_hit; }
    // Shows the page of a group (level 0 outermost) with its header outlined.
    void jumpToGroup(int level, std::uint32_t group);
    void stop();
    // Reads the report's rows again (the same command) and shows them.
    void refresh();
    // The object-clicked notification for the value under a point of the current page, in page
    // points, then (unless its handler declines) the value outlined and its line selected.
    void clickAt(QPointF pagePoint);
    // A single click: the value under the point is outlined and its line selected, without the
    // notification, so that a double click or Enter that follows finds no message in its way.
    void selectAt(QPointF pagePoint);
    // A double click, or Enter on the selected value: the drill where the point drills, otherwise
    // the object-clicked notification.
    void activateAt(QPointF pagePoint);
    // The toolbar buttons, for tests and for the window's keys.
    void pressPrint();
    void pressExport();

    // Drill-through: a double click, or Enter on the selected line, asks for the document lines
    // behind a summary's line or total (drillRequested; level -1 is the report's total) or for all
    // lines of a detailed line's document (documentRequested). The viewer does not build reports:
    // its owner answers with showDrilled, which the history keeps (Back Alt+Left, Forward
    // Alt+Right) with the page and line of each report.
    void setDrillEnabled(bool enabled, const QString &whyNot = {});
    bool drillEnabled() const { return m_drillEnabled; }
    void drillAt(QPointF pagePoint);
    // Where the last drill was asked for, in page points: its column tells whose figure it was.
    QPointF drillPoint() const { return m_drillPoint; }
    void showDrilled(std::unique_ptr<Report> report, const QString &trail);
    void back();
    void forward();
    bool canGoBack() const { return !m_back.empty(); }
    bool canGoForward() const { return !m_forward.empty(); }
    QString trail() const;

    // A summary whose report carries a matrix layout is shown as its matrix pages: its matrix
    // once the rows are read, else null. A figure is picked by a click or by the arrow keys (the
    // selection moves over the cells, row totals and column totals, turning the page where the
    // next one lies), and a double click or Enter on it asks for its lines.
    const Matrix *matrix() const;
    // Selects a figure (column -1 the row's total) and shows its page; false where there is none.
    bool selectMatrixCell(std::size_t row, int column);
    // The selected figure, column -1 for the row's total; false when none is.
    bool selectedMatrixCell(std::size_t *row, int *column) const;

    QAction *action(const QString &objectName) const;
    // Keeps the right end of the toolbar's first row clear for buttons the window puts there.
    void setToolbarReserve(int pixels);
    QTreeView *groupTree() const { return m_tree; }
    PageView *pageView() const { return m_pageView; }
    QProgressBar *progress() const { return m_progress; }

signals:
    void loadingStarted(long kind);
    void loadingFinished(long kind);
    void reportError(const QString &text, long code, bool &useDefault);
    void printButtonClicked(bool &useDefault);
    void exportButtonClicked(bool &useDefault);
    void objectClicked(int x, int y, const report::EventInfo &info, bool &useDefault);
    // Not events of the module: the end of a search, and a page shown.
    void searchFinished(bool found);
    void drillRequested(int level, quint32 group);
    // A bar, slice or point of a chart: the group the chart stands for (level -1: the whole
    // report) narrowed to the category's first level group (firstLevelGroup >= 0) or to the
    // period of condition code period starting on periodStart (period >= 0).
    void chartDrillRequested(int level, quint32 group, qint64 firstLevelGroup, QDate periodStart,
                             int period);
    void documentRequested(const QString &document);
    // A matrix's figure to drill: its row of the matrix and its column, -1 for the row's total.
    void matrixDrillRequested(qsizetype row, int column);
    void pageShown(int pageIndex);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildToolbar();
    void applyOptions();
    void updateControls();
    void loadSlice();
    void finishLoad();
    // Lets the event loop run while the engine is inside a long step.
    void breathe();
    // Sums ahead the charts over every row, letting the event loop run meanwhile.
    void prepareCharts();
    void engineError(const QString &text, long code);
    void deliverErrors();
    void renderCurrent();
    // Pixels per page point that the zoom chosen gives a page of this size in the view as it is.
    double fittedScale(QSizeF page) const;
    void searchSlice();
    void treeActivated(const QModelIndex &index);
    void showMessage(const QString &text);
    // Selects in the tree the innermost group that holds a point of a page.
    void selectGroupAt(int page, QPointF point);
    QRectF groupHeaderRect(int page, int level, std::uint32_t group);
    EventInfo valuesAt(int page, QPointF point, QRectF *itemRect, int *innerLevel,
                       std::uint32_t *innerGroup);

    // Drill-through and history (CrwDrill.cpp).
    struct DrillTarget
    {
        enum class Kind { None, Group, Total, Row, Chart };
        Kind kind = Kind::None;
        int level = -1;
        std::uint32_t index = 0; // group index, or row position of a detailed line
        QRectF band;             // the line across the page (a chart: the chart), in page points
        // A chart's category, found only when asked for: its first level group or its period.
        qint64 firstLevelGroup = -1;
        QDate periodStart;
        int period = -1;
    };
    struct Visit
    {
        QPointer<Report> report;
        std::shared_ptr<Report> owned; // a drilled report the viewer keeps
        int page = 0;
        int scroll = 0;
        Hit hit;
        QString trail;
        // The page as it was drawn, so that going back shows it without drawing it again.
        QImage image;
        double scale = 0;
    };
    void buildHistory();
    void updateHistory();
    void forgetHistory();
    // Reports that leave the history: kept until nothing may still read them.
    void dropVisits(std::vector<Visit> &visits);
    void releaseDropped();
    std::vector<Visit> m_dropped;
    int m_chartFrames = 0; // charts being summed ahead, on the stack below
    Visit currentVisit() const;
    // The report shown now joins a history, its page image kept for the nearest few.
    void keepVisit(std::vector<Visit> &history);
    static constexpr std::size_t kPagesKept = 4;
    void restore(Visit visit);
    // Finding a chart's category draws the chart again, so hovering asks for the chart alone.
    DrillTarget drillTargetAt(int page, QPointF point, bool chartCategory = true);
    // The value under a point outlined and its line selected; with notify, after the
    // object-clicked notification, whose handler may decline it.
    void pick(QPointF pagePoint, bool notify);
    void hoverAt(QPointF pagePoint);
    DrillTarget chartTarget(const Band &band, const Item &chart, QPointF point, bool category);
    std::vector<Visit> m_back;
    std::vector<Visit> m_forward;
    std::shared_ptr<Report> m_owned;
    QString m_trail;
    bool m_restoring = false;
    bool m_drillEnabled = false;
    QPointF m_drillPoint;
    QString m_drillWhyNot;
    QLabel *m_trailLabel = nullptr;

    // The matrix a summary is shown as (CrwMatrix.cpp), made when its rows are ready.
    struct MatrixView;
    mutable std::unique_ptr<MatrixView> m_matrix;
    MatrixView *matrixView() const;
    void renderMatrix(MatrixView &view);
    // The figure under a point of the current page; false where none is.
    bool matrixCellAt(QPointF pagePoint, std::size_t *row, int *column,
                      QRectF *rect = nullptr) const;
    void moveMatrixSelection(int key);

    QPointer<Report> m_report;
    QMap<int, bool> m_options;
    ReportOutput *m_output = nullptr;
    std::unique_ptr<ReportOutput> m_ownOutput;
    window::Mesaje *m_messages = nullptr;
    std::unique_ptr<window::Mesaje> m_ownMessages;

    QToolBar *m_toolbar;
    QToolBar *m_navBar;
    ToolStrip *m_strip;
    QLineEdit *m_pageEdit;
    QLabel *m_pageCountLabel;
    QComboBox *m_zoomBox;
    QLineEdit *m_searchEdit;
    QSplitter *m_splitter;
    QTreeView *m_tree;
    GroupTreeModel *m_treeModel;
    QScrollArea *m_scroll;
    PageView *m_pageView;
    QProgressBar *m_progress;
    QLabel *m_status;
    QWidget *m_statusBar;

    QTimer m_loadTimer;
    QTimer m_searchTimer;
    QTimer m_renderTimer;
    bool m_loading = false;
    bool m_started = false;
    bool m_inEngine = false; // inside a fetch or a stop, where the event loop may run
    QElapsedTimer m_breath;
    bool m_printing = false;
    struct PendingError
    {
        QString text;
        long code;
    };
    std::vector<PendingError> m_pendingErrors;

    int m_page = 0;
    Zoom m_zoom = Zoom::FitWidth;
    int m_percent = 100;
    double m_scale = 1;

    // What the search knows of the report ahead of reading pages, for the text sought.
    struct SearchIndex;
    std::unique_ptr<SearchIndex> m_searchIndex;
    SearchIndex &searchIndex();
    // False only when the page cannot hold the text sought, so its items need not be made.
    bool pageMayHold(int page);

    bool m_searching = false;
    QString m_searchText;
    int m_searchPage = 0;
    int m_searchItem = -1;
    int m_searchFirstPage = 0;
    int m_searchFirstItem = -1; // the hit a search for the next one starts after; -1 for none
    bool m_searchWrapped = false;
    Hit m_hit;
};

} // namespace report
