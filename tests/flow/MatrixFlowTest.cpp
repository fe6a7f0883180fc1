// A summary laid out as a matrix through the real window and viewer, on the small flow database.
//
// Lei, clients down and the months April to June 2026 across (from the fixture's documents):
//            April   May    June   Total
//   C1         -     110     40     150     (100 - 20 returned + 30 internal; 4 x 10)
//   C2         -      40      -      40     (20 x 4 less 50%)
//   Total      -     150     40     190
// April has no documents for anyone, and so stays a column of empty cells.

#include "Csv.h"
#include "FlowFixture.h"
#include "ReadBack.h"
#include "ScriptedMesaje.h"
#include "ScriptedOutputDialogs.h"
#include "SqliteFixture.h"

#include "module/RaportKorvane.h"
#include "report/MatrixPaint.h"
#include "report/Report.h"
#include "viewer/Crw.h"
#include "viewer/PageView.h"
#include "window/RaportFlow.h"
#include "window/RptStoc.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QListWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <set>

using namespace Qt::Literals::StringLiterals;

namespace {

class MatrixFlow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fixture.exec(kFlowFixture);
        module = std::make_unique<module::RaportKorvane>(&mesaje, &dialogs);
        module->Incarca(fixture.connectionString(), QDateTime(QDate(2026, 5, 20), QTime(9, 0)),
                        QString());
        w().setUnloadAction([] {});
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w()));
        w().ckkExport->setChecked(true);
        w().Deladata->setDate(QDate(2026, 4, 1));
        w().Ladata->setDate(QDate(2026, 6, 30));
    }

    window::RptStoc &w() { return *module->RptStoc(); }
    window::RaportFlow &flow() { return *module->flow(); }
    report::Crw &crw() { return flow().CRW(); }

    // Clients by month as a matrix of values, run through Raport.
    void requestMatrix(const QString &period = u"Lunar"_s)
    {
        w().lstSel->clear();
        w().lstSel->addItems({u"Cod Client"_s, u"Data Documentului"_s});
        w().cmbTipRaport->setCurrentIndex(1);
        w().cmbGrDAta->setCurrentText(period);
        w().chkMatrice->setChecked(true);
        QTest::mouseClick(w().Raport, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !crw().busy(); }, 30000));
        QTest::qWait(10);
    }

    // The value total of the drilled report the viewer shows once it has loaded.
    double drilledValue(const report::Report *summary)
    {
        if (!QTest::qWaitFor([&] { return crw().report() != summary && !crw().busy(); }, 30000))
            return -1;
        const report::Report &r = *crw().report();
        return r.grandTotals()[std::size_t(r.totalIndex(u"Valoare"_s))];
    }

    SqliteFixture fixture;
    ScriptedMesaje mesaje;
    ScriptedOutputDialogs dialogs;
    std::unique_ptr<module::RaportKorvane> module;
};

TEST_F(MatrixFlow, TheWindowsChoiceShowsTheMatrixInTheViewer)
{
    requestMatrix();
    ASSERT_TRUE(mesaje.calls.isEmpty());
    const report::Matrix *m = crw().matrix();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->columns().size(), 3u); // April stays, with nothing sold in it
    ASSERT_EQ(m->rows().size(), 3u);    // C1, C2, the total
    struct Expected
    {
        std::size_t row;
        int column;   // -1 the row's total
        double value; // < 0: an empty cell
    };
    const Expected cells[] = {{0, 0, -1}, {0, 1, 110}, {0, 2, 40}, {0, -1, 150},
                              {1, 0, -1}, {1, 1, 40},  {1, 2, -1}, {1, -1, 40},
                              {2, 0, -1}, {2, 1, 150}, {2, 2, 40}, {2, -1, 190}};
    for (const Expected &e : cells) {
        const report::Matrix::Row &row = m->rows()[e.row];
        const report::MatrixFigures f = e.column < 0 ? row.total : row.at(e.column);
        SCOPED_TRACE(testing::Message() << "row " << e.row << " column " << e.column);
        EXPECT_EQ(f.present, e.value >= 0);
        if (e.value >= 0) {
            EXPECT_NEAR(f.value, e.value, 1e-9);
        }
    }
    EXPECT_EQ(m->rows()[2].kind, report::Matrix::RowKind::GrandTotal);
    EXPECT_EQ(crw().knownPageCount(), 1);
    EXPECT_TRUE(crw().pageView()->hasPage());

    // The viewer's export writes the matrix: a header, a line a client, the column totals.
    const QString csv = fixture.dir() + u"/matrix.csv"_s;
    dialogs.exportAnswer = {3, csv};
    crw().pressExport();
    const CsvText read = CsvText::read(csv);
    ASSERT_TRUE(read.wellFormed);
    ASSERT_EQ(read.records.size(), 4u);
    EXPECT_EQ(read.records[1].front(), u"C1"_s);
    EXPECT_DOUBLE_EQ(read.records[1].back().toDouble(), 150);
    EXPECT_DOUBLE_EQ(read.records[3].back().toDouble(), 190);
}

TEST_F(MatrixFlow, EnterOrADoubleClickOnAFigureDrillsToLinesThatSumToIt)
{
    requestMatrix();
    report::Report *summary = crw().report();
    const report::Matrix *m = crw().matrix();
    ASSERT_NE(m, nullptr);
    report::PageView *view = crw().pageView();
    // The page has the keys once the matrix shows, so the arrows work without a click.
    ASSERT_EQ(QApplication::focusWidget(), view);

    // The first arrow picks C1's April, the next one moves to its May: 110.
    QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClick(view, Qt::Key_Right);
    std::size_t row = 99;
    int column = 99;
    ASSERT_TRUE(crw().selectedMatrixCell(&row, &column));
    EXPECT_EQ(row, 0u);
    EXPECT_EQ(column, 1);
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_NEAR(drilledValue(summary), 110, 1e-9);
    crw().back();
    ASSERT_EQ(crw().report(), summary);
    m = crw().matrix();
    ASSERT_NE(m, nullptr);

    // A double click on C2's row total: 40.
    const report::MatrixSheet sheet =
        report::layoutMatrixSheet(*summary, *m, summary->matrixLayout()->figure);
    QRectF c2Total;
    for (const report::MatrixCell &cell : report::matrixPageCells(sheet, *m, 0))
        if (cell.row == 1 && cell.column == -1)
            c2Total = cell.rect;
    ASSERT_FALSE(c2Total.isEmpty());
    QTest::mouseDClick(view, Qt::LeftButton, {}, view->toWidget(c2Total).center());
    EXPECT_NEAR(drilledValue(summary), 40, 1e-9);
    crw().back();
    ASSERT_EQ(crw().report(), summary);

    // May's column total, from the keys: 150.
    ASSERT_TRUE(crw().selectMatrixCell(2, 1));
    crw().pageView()->setFocus();
    QTest::keyClick(crw().pageView(), Qt::Key_Return);
    EXPECT_NEAR(drilledValue(summary), 150, 1e-9);
    EXPECT_TRUE(mesaje.calls.isEmpty());
}

// Ninety-one days across do not fit one page: the arrows turn the pages across and reach every
// day of a row, then its total.
TEST_F(MatrixFlow, TheArrowsReachEveryColumnAcrossThePages)
{
    requestMatrix(u"Zilnic"_s);
    const report::Matrix *m = crw().matrix();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->columns().size(), 91u);
    ASSERT_GT(crw().knownPageCount(), 1);
    report::PageView *view = crw().pageView();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Right);
    std::size_t row = 0;
    int column = -1;
    std::set<int> pages;
    for (int expected = 0; expected < 91; ++expected) {
        ASSERT_TRUE(crw().selectedMatrixCell(&row, &column));
        ASSERT_EQ(column, expected);
        pages.insert(crw().currentPage());
        QTest::keyClick(view, Qt::Key_Right);
    }
    ASSERT_TRUE(crw().selectedMatrixCell(&row, &column));
    EXPECT_EQ(column, -1);
    EXPECT_EQ(row, 0u);
    EXPECT_GT(pages.size(), 1u);
    // Down from C1's total is C2's total, on the same page.
    QTest::keyClick(view, Qt::Key_Down);
    ASSERT_TRUE(crw().selectedMatrixCell(&row, &column));
    EXPECT_EQ(row, 1u);
    EXPECT_EQ(column, -1);
}

TEST_F(MatrixFlow, PrintingFromTheViewerPrintsTheMatrixPages)
{
    requestMatrix();
    const QString pdf = fixture.dir() + u"/matrix.pdf"_s;
    dialogs.choosePrinter = [pdf](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
    };
    crw().pressPrint();
    const QString printed = run(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    EXPECT_TRUE(printed.contains(u"coloanele 1\u20133 din 3"_s)) << printed.toStdString();
    EXPECT_TRUE(printed.contains(u"Total general"_s));
    // Each line from its label on: April blank (not 0,00), then May, June where sold, the total.
    for (const QString &line :
         {u"C1; Client Unu +110,00 +40,00 +150,00\\n"_s, u"C2; Client Doi +40,00 +40,00\\n"_s})
        EXPECT_TRUE(QRegularExpression(line).match(printed).hasMatch())
            << line.toStdString() << printed.toStdString();
    const QRegularExpression total(u"Total general +150,00 +40,00 +190,00\\n"_s);
    EXPECT_TRUE(total.match(printed).hasMatch()) << printed.toStdString();
}

TEST_F(MatrixFlow, TheChoiceFollowsTheKindAndTheComparisonAndNeedsALevel)
{
    w().cmbTipRaport->setCurrentIndex(0); // Detaliat
    EXPECT_FALSE(w().chkMatrice->isEnabled());
    w().cmbTipRaport->setCurrentIndex(1);
    EXPECT_TRUE(w().chkMatrice->isEnabled());
    EXPECT_FALSE(w().cmbCifraMatrice->isEnabled());
    EXPECT_EQ(w().cmbCifraMatrice->currentText(), u"Valoare"_s);
    w().chkMatrice->setChecked(true);
    EXPECT_TRUE(w().cmbCifraMatrice->isEnabled());
    w().cmbCifraMatrice->setCurrentText(u"Ambele"_s);
    query::Request request = flow().readRequest();
    EXPECT_TRUE(request.matrix);
    EXPECT_EQ(request.matrixFigure, u"Ambele"_s);
    w().cmbComparatie->setCurrentIndex(1);
    EXPECT_FALSE(w().chkMatrice->isEnabled());
    EXPECT_FALSE(w().cmbCifraMatrice->isEnabled());
    EXPECT_FALSE(flow().readRequest().matrix);
    w().cmbComparatie->setCurrentIndex(0);

    w().lstSel->clear();
    QTest::mouseClick(w().Raport, Qt::LeftButton);
    ASSERT_EQ(mesaje.calls.size(), 1);
    EXPECT_EQ(mesaje.calls[0].text, QString::fromUtf16(window::kMatrixWithoutLevels));
    EXPECT_EQ(flow().RaportSimplu(), nullptr);
}

} // namespace
