#pragma once

// The viewer's state of a summary shown as a matrix, for the viewer's own sources.

#include "report/MatrixPaint.h"
#include "viewer/Crw.h"

#include <QPointer>

namespace report {

struct Crw::MatrixView
{
    QPointer<Report> report; // the report the matrix was read from
    Matrix matrix;
    MatrixSheet sheet;
    bool selected = false;
    std::size_t row = 0;
    int column = -1;
};

} // namespace report
