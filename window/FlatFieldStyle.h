#pragma once

#include <QProxyStyle>

namespace window {

// The looks of the window's fields, drawn from their palette so that a colour change shows at once:
// text boxes and drop-down lists are flat with a thin dark green border, a drop-down list shows its
// drop button only while it has the focus, tick boxes stay white on the black panels while they
// take input and turn grey when they do not, and the control with the focus is outlined in green.
class FlatFieldStyle : public QProxyStyle
{
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                            QPainter *painter, const QWidget *widget = nullptr) const override;
};

} // namespace window
