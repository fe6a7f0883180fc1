/*
 * Overrides a proxy style's drawing for line edits, check boxes, focus rectangles, item-view
 * frames, group boxes and combo boxes, and passes every other element to the base style. Fills
 * come from the option's palette, while the border, focus, button-face and disabled-tick colours
 * are fixed constants shared by the helpers. Check boxes are drawn by the base style from a copy
 * of the option with a rewritten palette. A combo box gets a flat panel of its own and shows its
 * drop arrow only while focused, drawn through proxy() so that further overrides still apply.
 */
#include "window/FlatFieldStyle.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyleOption>

namespace window {

namespace {

// Fixed colours shared by the overrides below; unlike the fills, they do not follow the palette.
const QColor kBorder(0, 64, 0);
const QColor kButtonFace(192, 192, 192);
const QColor kFocusMark(0, 255, 0);
const QColor kDisabledTick(128, 128, 128);

void drawBorder(QPainter *painter, const QRect &rect)
{
    painter->save();
    painter->setPen(kBorder);
    painter->setBrush(Qt::NoBrush);
    // A one-pixel pen draws a rectangle one pixel wider and taller than its rect, so shrinking by
    // one keeps the border inside rect.
    painter->drawRect(rect.adjusted(0, 0, -1, -1));
    painter->restore();
}

// A frame's etched line runs through the middle of its caption, as on the host's own screens.
void drawFrame(const QStyleOptionGroupBox &box, QPainter *painter)
{
    painter->save();
    const QFontMetrics &metrics = box.fontMetrics;
    // The top edge starts half a text height down, so the line crosses the caption's middle. The
    // -2 leaves room for the white copy shifted by one.
    const QRect line = box.rect.adjusted(0, metrics.height() / 2, -2, -2);
    painter->setPen(QColor(128, 128, 128));
    painter->drawRect(line);
    painter->setPen(QColor(255, 255, 255));
    // The white copy one pixel down and right gives the etched look.
    painter->drawRect(line.translated(1, 1));
    if (!box.text.isEmpty()) {
        // The caption box sits at x 8 and is six pixels wider than the text. Its window brush
        // blanks the line behind it. Example: text 40 wide gives a box 46 wide, from x 8 to x 53.
        const QRect caption(8, 0, metrics.horizontalAdvance(box.text) + 6, metrics.height());
        painter->fillRect(caption, box.palette.brush(QPalette::Window));
        painter->setPen(box.textColor.isValid() ? box.textColor
                                                : box.palette.color(QPalette::Text));
        painter->drawText(caption, Qt::AlignCenter, box.text);
    }
    painter->restore();
}

} // namespace

void FlatFieldStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                                   QPainter *painter, const QWidget *widget) const
{
    switch (element) {
    case PE_PanelLineEdit:
        // The fill comes from the Base brush, so a palette change shows on the next paint.
        painter->fillRect(option->rect, option->palette.brush(QPalette::Base));
        drawBorder(painter, option->rect);
        return;
    case PE_FrameLineEdit:
        drawBorder(painter, option->rect);
        return;
    case PE_IndicatorCheckBox:
    case PE_IndicatorItemViewItemCheck: {
        // A white box with a black tick, whatever the colours of the panel behind it; a box that
        // takes no input is grey with a grey tick.
        auto whiteTick = [&](auto copy) {
            // whiteTick takes its option by value, so these palette edits change only the copy.
            // Disabled boxes get the button face and grey text; the other groups get white and
            // black.
            for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
                const bool off = group == QPalette::Disabled;
                copy.palette.setColor(group, QPalette::Base, off ? kButtonFace : Qt::white);
                copy.palette.setColor(group, QPalette::Window, kButtonFace);
                copy.palette.setColor(group, QPalette::Text, off ? kDisabledTick : Qt::black);
                copy.palette.setColor(group, QPalette::WindowText, off ? kDisabledTick : Qt::black);
            }
            QProxyStyle::drawPrimitive(element, &copy, painter, widget);
        };
        // Casting first keeps the view-item or button fields that the base style reads for the
        // indicator; a plain QStyleOption copy would drop them.
        if (const auto *item = qstyleoption_cast<const QStyleOptionViewItem *>(option))
            whiteTick(*item);
        else if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option))
            whiteTick(*button);
        else
            whiteTick(*option);
        return;
    }
    case PE_FrameFocusRect: {
        // Drawn whether the focus came by key or by program, so the user always sees where it is.
        painter->save();
        // The dotted green rectangle is drawn for every focus rectangle the base style requests,
        // with no check of how the focus arrived.
        painter->setPen(QPen(kFocusMark, 1, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->restore();
        return;
    }
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
}

void FlatFieldStyle::drawControl(ControlElement element, const QStyleOption *option,
                                 QPainter *painter, const QWidget *widget) const
{
    // A list on the panel shows its focus by a green border in place of the dark one.
    if (element == CE_ShapedFrame && qobject_cast<const QAbstractItemView *>(widget)) {
        painter->save();
        // With focus, a second rectangle one pixel inside doubles the green border to two pixels.
        // Without focus, a single dark border is drawn.
        const bool focus = option->state & State_HasFocus;
        painter->setPen(QPen(focus ? kFocusMark : kBorder, 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        if (focus)
            painter->drawRect(option->rect.adjusted(1, 1, -2, -2));
        painter->restore();
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void FlatFieldStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                        QPainter *painter, const QWidget *widget) const
{
    if (control == CC_GroupBox) {
        // A group box option that fails this cast falls through to the base style below.
        if (const auto *box = qstyleoption_cast<const QStyleOptionGroupBox *>(option)) {
            drawFrame(*box, painter);
            return;
        }
    }
    if (control != CC_ComboBox) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // Replaces the base style's combo box frame with a flat field: the Base fill and the shared
    // border. Without focus, nothing more is drawn, so the arrow is hidden.
    painter->fillRect(option->rect, option->palette.brush(QPalette::Base));
    drawBorder(painter, option->rect);
    if (!(option->state & State_HasFocus))
        return;
    // The arrow option copies the combo option, narrows its rect to the arrow subcontrol, and
    // forces the text colours to black so the arrow shows on the button face.
    QStyleOption arrow(*option);
    arrow.rect = subControlRect(CC_ComboBox, option, SC_ComboBoxArrow, widget);
    painter->fillRect(arrow.rect.adjusted(0, 1, -1, -1), kButtonFace);
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        arrow.palette.setColor(group, QPalette::ButtonText, Qt::black);
        arrow.palette.setColor(group, QPalette::WindowText, Qt::black);
    }
    // Drawn through proxy() so that any style layered over this one can still restyle the arrow.
    proxy()->drawPrimitive(PE_IndicatorArrowDown, &arrow, painter, widget);
}

} // namespace window
