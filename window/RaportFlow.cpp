/*
 * Drives the sales report request of an RptStoc window and answers the viewer's events. Raport
 * checks the date interval, the filters changed since their choice, the matrix levels and the
 * currency rates. It then shows the waiting state, builds a report from a fresh readRequest
 * snapshot, keeps it in the detailed or the summary instance as cmbTipRaport's text says, and
 * hands it to the viewer through arata. The viewer's loading, error, print, export and click
 * signals come back by direct connection; print and export find the instance again and act on a
 * drilled report when the viewer shows one. Failures while building end in errorPath.
 */
#include "window/RaportFlow.h"

#include "binding/ComparisonBinding.h"

#include "binding/ReportBuild.h"
#include "db/Error.h"
#include "lookup/FilterPanel.h"
#include "query/VerificaCurs.h"
#include "report/Report.h"
#include "viewer/Crw.h"
#include "viewer/EventInfo.h"
#include "viewer/ReportOutput.h"
#include "window/RptStoc.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <QToolBar>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace window {

namespace {

// Title of the messages of errorPath, onObjectClicked and Command1Click.
const QString kCaption = u"Rapoart Vanzari"_s;
const QString kCrLf = u"\r\n"_s;
// What a handler raises when the report it names was never made or was released.
constexpr long kErrNoInstance = 91;
// Number that errorPath shows when a std::exception other than db::Error ends a request.
constexpr long kErrUnexpected = 440;

// The viewer's display options, in the order they are set for every report shown.
struct DisplayOption
{
    int number;
    bool value;
};
// arata applies these after option 365, which follows the export check box; a number listed twice
// would end with its last value.
constexpr DisplayOption kDisplayOptions[] = {{263, true},  {254, true}, {364, true},  {259, false},
                                             {262, true},  {258, true}, {253, true},  {370, false},
                                             {261, false}, {260, true}, {367, false}, {264, false},
                                             {255, true},  {340, true}, {257, true}};

} // namespace

// Returns the folder when it is not a directory or refuses a new file, and an empty string when a
// file could be made there. For "/a/b/out.xls" the folder tested is "/a/b".
QString unwritableFolder(const QString &path)
{
    // A file the folder accepts proves it can be written, whatever its modes say.
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir())
        return folder;
    // QTemporaryFile replaces the X's with a unique suffix, and with its default auto-removal the
    // probe is deleted when it leaves scope.
    QTemporaryFile probe(folder + u"/.raport-vanzari-XXXXXX"_s);
    return probe.open() ? QString() : folder;
}

// ListaModificate is the comma-separated list Raport builds, set between two CRLF-ended lines.
QString staleFilterMessage(const QString &ListaModificate)
{
    return u" Urmatoarele filtrari au fost modificate ulterior selectiei:"_s + kCrLf + u" - "_s +
           ListaModificate + kCrLf + u" Pentru a putea continua repetati selectiile! "_s;
}

// The flow is a QObject child of the window, so it is destroyed with it. The viewer is made
// without a parent; setViewer gives it to the window in place of the placeholder.
RaportFlow::RaportFlow(RptStoc &window, report::OutputDialogs *dialogs)
    : QObject(&window), w(window), m_dialogs(dialogs)
{
    // Public, so it can be replaced; onPrint sends every print error except kErrPrint through it.
    mesajPlatforma = [this](const QString &text) { QMessageBox::information(&w, QString(), text); };
    m_crw = new report::Crw();
    w.setViewer(m_crw);
    // Command1 and cmdViz stand on the viewer's top strip, at its right end: its toolbar keeps
    // clear of them.
    m_crw->setToolbarReserve(w.cmdViz->width() + w.Command1->width() + 500 / 15);
    m_crw->setMessages(&w.mesaje());
    connect(&w, &RptStoc::cerereRaport, this, &RaportFlow::Raport);
    connect(&w, &RptStoc::cerereSetareImprimanta, this, &RaportFlow::Command1Click);
    // Direct connections run the handler inside the viewer's emit, so the bool& useDefault the
    // handlers set is what the viewer reads after the signal returns.
    connect(m_crw, &report::Crw::loadingStarted, this, &RaportFlow::onLoadingStarted,
            Qt::DirectConnection);
    connect(m_crw, &report::Crw::loadingFinished, this, &RaportFlow::onLoadingFinished,
            Qt::DirectConnection);
    connect(m_crw, &report::Crw::reportError, this, &RaportFlow::onReportError,
            Qt::DirectConnection);
    connect(m_crw, &report::Crw::printButtonClicked, this, &RaportFlow::onPrint,
            Qt::DirectConnection);
    connect(m_crw, &report::Crw::exportButtonClicked, this, &RaportFlow::onExport,
            Qt::DirectConnection);
    connect(m_crw, &report::Crw::objectClicked, this, &RaportFlow::onObjectClicked,
            Qt::DirectConnection);
    connect(m_crw, &report::Crw::drillRequested, this, &RaportFlow::onDrillRequested);
    connect(m_crw, &report::Crw::documentRequested, this, &RaportFlow::onDocumentRequested);
    connect(m_crw, &report::Crw::chartDrillRequested, this, &RaportFlow::onChartDrillRequested);
    connect(m_crw, &report::Crw::matrixDrillRequested, this, &RaportFlow::onMatrixDrillRequested);
    m_crw->setDrillEnabled(true);
}

RaportFlow::~RaportFlow()
{
    // The viewer lets go of the report before the report goes.
    if (m_crw)
        m_crw->setReport(nullptr);
}

// Reads every control each time it is called, so two calls made across a change of the controls
// can differ. Raport calls it three times.
query::Request RaportFlow::readRequest() const
{
    query::Request request;
    request.reportKind = w.cmbTipRaport->currentText();
    request.fromDate = w.Deladata->date();
    request.toDate = w.Ladata->date();
    request.currency = w.CmbValuta->currentText();
    // Every currency offered, the first included, not only the one chosen.
    for (int i = 0; i < w.CmbValuta->count(); ++i)
        request.currencies << w.CmbValuta->itemText(i);
    request.documentSelection = w.cmbSelectie->currentText();
    request.temporaryExports = w.chkLohn->isChecked();
    // Levels keep lstSel's order, top to bottom.
    for (int i = 0; i < w.lstSel->count(); ++i)
        request.levels << w.lstSel->item(i)->text();
    request.productType = w.txtTipProdus->text();
    request.producerText = w.txtProducator->text();
    request.productGroup = w.txtGrupaProdus->text();
    request.productSubgroup = w.txtSubGrupaProdus->text();
    request.clientType = w.txtTipClient->text();
    request.clientCategory = w.txtCatClient->text();
    request.categoryIndex = w.cmbCategorie->currentIndex();
    // Only checked warehouses are taken; with none checked the list stays empty.
    for (int i = 0; i < w.cmbDepozit->count(); ++i)
        if (w.cmbDepozit->item(i)->checkState() == Qt::Checked)
            request.warehouses << w.cmbDepozit->item(i)->text();
    const lookup::FilterPanel &filtre = w.filtre();
    request.codProducatorSel = filtre.CodProducatorSel();
    request.codProdusSel = filtre.CodProdusSel();
    request.codClientSel = filtre.CodClientSel();
    request.codAgentSel = filtre.CodAgentSel();
    request.productText = w.txtCodProdus->text();
    request.clientText = w.txtCodClient->text();
    request.agentText = w.txtCodAgent->text();
    // Read while the waiting window has the whole frame disabled: the kind, not the control's
    // state, says whether the report compares.
    if (request.reportKind != u"Detaliat"_s)
        request.comparison = w.cmbComparatie->currentText();
    // As the batch reads it: a matrix only of a summary that compares nothing.
    request.matrix = w.chkMatrice->isChecked() && request.reportKind != u"Detaliat"_s &&
                     w.cmbComparatie->currentIndex() <= 0;
    request.matrixFigure = w.cmbCifraMatrice->currentText();
    return request;
}

// Both dates appear as day.month.four-digit year, joined to the advice line by CRLF.
QString invertedIntervalMessage(const QDate &from, const QDate &to)
{
    return u"Intervalul se termina inainte sa inceapa: data de inceput %1 este dupa data de "
           u"sfarsit %2."_s.arg(from.toString(u"dd.MM.yyyy"_s), to.toString(u"dd.MM.yyyy"_s)) +
           kCrLf + u"Alegeti o data de inceput cel mult egala cu data de sfarsit."_s;
}

// The pickers are committed in order, so focus goes to the first one that fails. Equal dates pass
// as a one-day interval.
bool RaportFlow::intervalReadable()
{
    // A date typed and not yet read is read now; one that cannot be read stops the request there.
    for (DatePicker *picker : {w.Deladata, w.Ladata})
        if (!picker->commit()) {
            picker->setFocus(Qt::OtherFocusReason);
            return false;
        }
    if (w.Deladata->date() <= w.Ladata->date())
        return true;
    w.mesaje().AfiseazaMesaj(invertedIntervalMessage(w.Deladata->date(), w.Ladata->date()),
                             kIconInformation, kButtonsOk, u"ATENTIE!"_s, 0, 0);
    w.Deladata->setFocus(Qt::OtherFocusReason);
    return false;
}

void RaportFlow::Raport()
{
    // Checked before anything is released, so a bad interval leaves the earlier report and its
    // instance in place.
    if (!intervalReadable())
        return;
    try {
        // The previous instances are released; the viewer keeps the one it shows.
        m_raportComplet = {};
        m_raportSimplu = {};
        // After this, shownReport treats no earlier drilled report as drilled.
        m_drilled.clear();

        struct Stale
        {
            lookup::Field field;
            const char16_t *name;
        };
        // The order here is the order of the names in the message.
        static constexpr Stale kStale[] = {{lookup::Field::Producator, u"Producator"},
                                           {lookup::Field::TipProdus, u"Tip Produs"},
                                           {lookup::Field::GrupaProdus, u"Grupa Produs"},
                                           {lookup::Field::SubGrupaProdus, u"Subgrupa Produs"},
                                           {lookup::Field::CodProdus, u"Cod Produs"},
                                           {lookup::Field::TipClient, u"Tip Client"},
                                           {lookup::Field::CatClient, u"Categorie Client"},
                                           {lookup::Field::CodClient, u"Denumire Client"},
                                           {lookup::Field::CodAgent, u"Denumire Agent"}};
        lookup::FilterPanel &filtre = w.filtre();
        QString ListaModificate;
        for (const Stale &stale : kStale) {
            // A field counts only when it holds text and its data changed after the choice; an
            // empty field never stops the request.
            if (filtre.field(stale.field)->text().isEmpty() || !filtre.DataChanged(stale.field))
                continue;
            if (!ListaModificate.isEmpty())
                ListaModificate += u", "_s;
            ListaModificate += QString::fromUtf16(stale.name);
        }
        if (!ListaModificate.isEmpty()) {
            w.mesaje().AfiseazaMesaj(staleFilterMessage(ListaModificate), kIconInformation,
                                     kButtonsOk, u"ATENTIE!"_s, 0, 0);
            return;
        }
        // The check uses the same rule as readRequest's matrix flag, so a matrix with no levels
        // never reaches the build.
        if (readRequest().matrix && w.lstSel->count() == 0) {
            w.mesaje().AfiseazaMesaj(QString::fromUtf16(kMatrixWithoutLevels), kIconInformation,
                                     kButtonsOk, u"ATENTIE!"_s, 0, 0);
            w.lstDeSel->setFocus(Qt::OtherFocusReason);
            return;
        }

        const query::CursVerificat curs = query::VerificaCursFerestre(
            w.connection(), w.CmbValuta->currentText(), w.Deladata->date(), w.Ladata->date(),
            binding::comparisonWindowOf(readRequest(), w.cmbGrDAta->currentText()));
        // When the check gives no text, the request still stops; only the focus shows it.
        if (!curs.ok) {
            if (const QString text = curs.mesaj(); !text.isEmpty())
                w.mesaje().AfiseazaMesaj(text, kIconError, kButtonsOk,
                                         QString::fromUtf16(query::kTitluCursLipsa), 0, 0);
            w.CmbValuta->setFocus();
            return;
        }

        // From here the frame is disabled and the wait cursor pushed; every later exit goes
        // through arata, errorPath or the viewer's loading events.
        w.ArataAsteptare();
        // Cleared so that onLoadingFinished can hide the waiting state unless onReportError sets
        // it again.
        w.EroareRaport = false;

        // A code chosen earlier whose text was since erased is dropped before m_builtRequest is
        // read below.
        if (w.txtCodProdus->text().isEmpty())
            filtre.setCodProdusSel(QString());
        if (w.txtCodClient->text().isEmpty())
            filtre.setCodClientSel(QString());
        if (w.txtCodAgent->text().isEmpty())
            filtre.setCodAgentSel(QString());

        m_comandaRaport = db::Command{&w.connection(), QString()};

        const bool detaliat = w.cmbTipRaport->currentText() == u"Detaliat"_s;
        // The instance is chosen by text; Incarca puts Detaliat at index 0, which is what
        // instanceByIndex relies on.
        ReportInstance &instance = detaliat ? m_raportComplet : m_raportSimplu;
        instance.output = std::make_shared<report::ReportOutput>(m_dialogs);
        // The request and period are kept so that drilling later starts from what this report was
        // built from.
        m_builtRequest = readRequest();
        m_builtPeriod = w.cmbGrDAta->currentText();
        instance.report = binding::buildReport(m_builtRequest, m_builtPeriod, m_comandaRaport);
        // Only a summary gets a matrix layout, with its periods taken from the built report and
        // the request's dates.
        if (m_builtRequest.matrix && !detaliat)
            instance.report->setMatrixLayout(report::Report::MatrixLayout{
                report::matrixFigureFromText(m_builtRequest.matrixFigure),
                report::matrixPeriods(*instance.report, m_builtRequest.fromDate,
                                      m_builtRequest.toDate)});
        arata(instance);
    } catch (const db::Error &e) {
        errorPath(e.number(), e.description());
    } catch (const std::exception &e) {
        errorPath(kErrUnexpected, QString::fromUtf8(e.what()));
    }
}

// m_shown holds shared pointers to the report and output, so the report the viewer shows stays
// alive after Raport resets both instance variables.
void RaportFlow::arata(const ReportInstance &instance)
{
    m_shown = instance;
    m_crw->setReport(instance.report.get());
    m_crw->setOutput(instance.output.get());
    m_crw->setDisplayOption(365, w.ckkExport->isChecked());
    for (const DisplayOption &option : kDisplayOptions)
        m_crw->setDisplayOption(option.number, option.value);
    m_crw->view();
    // RaportAfisat is what lets Command1Click proceed.
    w.RaportAfisat = true;
    w.Command1->setEnabled(true);
    w.cmdViz->setEnabled(true);
}

// Every pushed override cursor is popped, however many ArataAsteptare calls stacked. The number is
// joined to the description with no separator, for example 440 followed directly by the exception
// text.
void RaportFlow::errorPath(long number, const QString &description)
{
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    w.mesaje().AfiseazaMesaj(QString::number(number) + description, kIconError, kButtonsOk,
                             kCaption, 0, 0);
    w.cmdViz->setEnabled(true);
    w.Command1->setEnabled(true);
}

// Throws error 91 when the instance that the current text names was released or never built;
// onPrint and Command1Click report that error.
ReportInstance &RaportFlow::instanceByText()
{
    ReportInstance &instance =
        w.cmbTipRaport->currentText() == u"Detaliat"_s ? m_raportComplet : m_raportSimplu;
    if (!instance.report)
        throw db::Error(kErrNoInstance, u"Raportul nu exista: cereti intai un raport."_s);
    return instance;
}

// When the viewer shows a report listed in m_drilled, that report is returned; otherwise the
// instance's own report. Example: after a drill the viewer holds the drilled report, so printing
// prints it with the instance's printer.
report::Report &RaportFlow::shownReport(const ReportInstance &instance) const
{
    report::Report *shown = m_crw->report();
    const bool drilled =
        shown && std::any_of(m_drilled.begin(), m_drilled.end(),
                             [shown](const Drilled &d) { return d.report == shown; });
    return drilled ? *shown : *instance.report;
}

// Same as instanceByText, but chooses by index 0, which onExport uses.
ReportInstance &RaportFlow::instanceByIndex()
{
    ReportInstance &instance =
        w.cmbTipRaport->currentIndex() == 0 ? m_raportComplet : m_raportSimplu;
    if (!instance.report)
        throw db::Error(kErrNoInstance, u"Raportul nu exista: cereti intai un raport."_s);
    return instance;
}

// repaint draws at once, so the new banner text shows while the load keeps the event loop busy.
void RaportFlow::onLoadingStarted(long)
{
    w.Label2->setText(u"Asteptati va rog ! Raportul este in executie ..."_s);
    QFont font(u"Arial"_s, 12);
    font.setBold(true);
    w.Label2->setFont(font);
    w.repaint();
}

// With fraGrid shown, or after onReportError already hid the waiting state, nothing is done here.
void RaportFlow::onLoadingFinished(long)
{
    if (!w.fraGrid->isVisible() && !w.EroareRaport)
        w.AscundeAsteptare();
}

// Only the viewer's division-by-zero error is taken over; any other text leaves useDefault as the
// viewer set it.
void RaportFlow::onReportError(const QString &text, long, bool &useDefault)
{
    if (text != report::kDivisionByZero)
        return;
    w.EroareRaport = true;
    w.AscundeAsteptare();
    w.frmEnable->show();
    w.cmbTipRaport->setFocus();
    useDefault = false;
    w.mesaje().AfiseazaMesaj(u"Valoarea cursului valutar = 0 Lei. Modificati cursul valutar!"_s,
                             kIconError, kButtonsOk, u"Eroare"_s, 3000, 3000);
}

void RaportFlow::giveBackKeys()
{
    // Without a window manager the closed dialog would leave the keys with nobody.
    if (w.isVisible() && !w.isActiveWindow())
        w.activateWindow();
}

// useDefault is cleared first, so the viewer never prints by itself, even when the lookup throws.
// The scope guard returns the keys on every exit.
void RaportFlow::onPrint(bool &useDefault)
{
    useDefault = false;
    const auto keysBack = qScopeGuard([this] { giveBackKeys(); });
    try {
        ReportInstance &instance = instanceByText();
        instance.output->print(shownReport(instance), true, &w);
    } catch (const db::Error &e) {
        // A failure numbered kErrPrint opens printer setup instead of showing a message.
        if (e.number() == report::kErrPrint)
            Command1Click();
        else
            mesajPlatforma(QString::number(e.number()) + u' ' + e.description());
    }
}

// output is copied before the export so that the catch can still ask which destination was chosen.
void RaportFlow::onExport(bool &useDefault)
{
    useDefault = false;
    const auto keysBack = qScopeGuard([this] { giveBackKeys(); });
    std::shared_ptr<report::ReportOutput> output;
    try {
        ReportInstance &instance = instanceByIndex();
        output = instance.output;
        // A result of 0 from the options dialog ends the export with no message.
        if (instance.output->exportOptions(&w) == 0)
            return;
        // The report with its rows (codes 1 and 33) is written like every other format, by the
        // same code as the batch's --format raport.
        if (!instance.output->exportReport(shownReport(instance), false, &w))
            throw db::Error(db::kErrInvalidArgument,
                            u"Nu a fost aleasa o destinatie pentru export."_s);
    } catch (const db::Error &e) {
        // The messages are tried in order: an unwritable or missing folder, then a format not
        // available, then the generic failure with its number and description.
        const std::optional<report::ExportChoice> choice =
            output ? output->exportChoice() : std::nullopt;
        const QString folder = choice ? unwritableFolder(choice->path) : QString();
        if (!folder.isEmpty())
            w.mesaje().AfiseazaMesaj(
                u"Exportul nu poate fi scris in dosarul %1: nu aveti drept de scriere acolo "
                u"sau dosarul nu exista."_s.arg(folder) +
                    kCrLf +
                    u"Alegeti un alt dosar (de exemplu dosarul personal) si exportati din nou."_s,
                kIconError, kButtonsOk, u"EROARE!"_s, 0, 0);
        else if (e.number() == report::kErrFormatNotAvailable)
            w.mesaje().AfiseazaMesaj(u"Aceasta optiune nu este disponibila."_s + kCrLf +
                                         u"Incercati un alt format!"_s,
                                     kIconInformation, kButtonsOk, u"ATENTIE!"_s, 0, 0);
        else
            w.mesaje().AfiseazaMesaj(u"Export esuat. Contactati departamentul tehnic!"_s + kCrLf +
                                         QString::number(e.number()) + u',' + e.description(),
                                     kIconError, kButtonsOk, u"EROARE!"_s, 0, 0);
    }
}

// Asks for the item at index count; a failed lookup leaves value default-constructed and the
// message box still opens.
void RaportFlow::onObjectClicked(int, int, const report::EventInfo &info, bool &)
{
    // Each step's failure is ignored and the next step runs.
    const int count = info.count();
    if (count == 0)
        return;
    QString value;
    try {
        value = info.item(count).value;
    } catch (const db::Error &) {
    }
    w.mesaje().AfiseazaMesaj(value, kIconInformation, kButtonsOk, kCaption, 0, 0);
}

// Returns silently when no report was shown, the viewer is busy or the product grid is up.
void RaportFlow::Command1Click()
{
    if (!w.RaportAfisat || m_crw->busy() || w.fraGrid->isVisible())
        return;
    const auto keysBack = qScopeGuard([this] { giveBackKeys(); });
    try {
        ReportInstance &instance = instanceByText();
        instance.output->printerSetup(&w);
        m_crw->operationAfterPrinterSetup(false);
    } catch (const db::Error &e) {
        // A report released by a later request cannot be set up; say so rather than fail quietly.
        w.mesaje().AfiseazaMesaj(QString::number(e.number()) + e.description(), kIconError,
                                 kButtonsOk, kCaption, 0, 0);
    }
}

} // namespace window
