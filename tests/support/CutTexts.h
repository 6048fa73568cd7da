#pragma once
// Cut texts: the labels, button captions, check boxes, group titles and grid
// headers of a shown window whose text does not fit in its widget (or cell),
// and windows that would not fit a small screen.

#include "SpreadWidget.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTableView>
#include <QTextDocumentFragment>
#include <string>

namespace testsupport {

namespace cut {

// The text as drawn: "&&" shows "&", a single "&" marks the mnemonic.
inline QString shownText(const QString& text)
{
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

// Is the widget partly hidden by its parents? Inside a scroll area the view
// scrolls, so the viewport's clipping does not count.
inline bool clipped(const QWidget* w)
{
    const QWidget* window = w->window();
    const QRect own(w->mapTo(window, QPoint()), w->size());
    QRect shown = own;
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
        const auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget());
        if (area && area->viewport() == p)
            break;
        shown &= QRect(p->mapTo(window, QPoint()), p->size());
    }
    if (w != window)
        shown &= window->rect();
    return shown != own;
}

// Does text fit into rect with these flags (a word wrap may use more lines)?
// A pixel over is the glyphs' side bearing, not ink.
inline bool fits(const QFontMetrics& fm, const QRect& rect, int flags, const QString& text)
{
    if (text.trimmed().isEmpty())
        return true;
    if (flags & Qt::TextWordWrap) {
        const QRect need = fm.boundingRect(QRect(0, 0, rect.width(), 100000), flags, text);
        return need.width() <= rect.width() + 1 && need.height() <= rect.height() + 1;
    }
    // Lines as the text engine lays them out: by their advance.
    const QStringList lines = text.split(QLatin1Char('\n'));
    int width = 0;
    for (const QString& line : lines)
        width = std::max({width, fm.horizontalAdvance(line), fm.boundingRect(line).width()});
    const int height = int(lines.size() - 1) * fm.lineSpacing() + fm.height();
    return width <= rect.width() + 1 && height <= rect.height() + 1;
}

// The cells of a table view that show a text: every anchor cell of the rows
// and view columns picked.
template <class Pick>
void tableCells(const QTableView* view, bool header, Pick pick, const QString& where, QStringList& out)
{
    const QAbstractItemModel* model = view->model();
    if (!model)
        return;
    const int margin = SpreadWidget::textMargin(view);
    const int flags = Qt::AlignCenter | (view->wordWrap() ? Qt::TextWordWrap : 0);
    for (int r = 0; r < model->rowCount(); ++r) {
        if (view->isRowHidden(r))
            continue;
        for (int c = 0; c < model->columnCount(); ++c) {
            if (view->isColumnHidden(c) || !pick(r, c))
                continue;
            const QModelIndex index = model->index(r, c);
            QString text = index.data(Qt::DisplayRole).toString();
            if (text.isEmpty())
                continue;
            const QRect rect = view->visualRect(index);
            if (header)
                text = SpreadWidget::wrapHeaderText(text, view->fontMetrics(), rect.width() - margin);
            if (rect.topLeft() != QPoint(view->columnViewportPosition(c), view->rowViewportPosition(r)))
                continue; // covered by a merged cell
            if (!fits(view->fontMetrics(), rect.adjusted(0, 0, -margin, 0), flags, text))
                out << QStringLiteral("%1 \"%2\"").arg(where, text);
        }
    }
}

} // namespace cut

// "window: where "text"" for every text of the window that is cut;
// empty when all show whole. The window must be shown.
inline std::string cutTexts(QWidget* window)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QStringList out;
    const auto name = [](const QWidget* w) {
        return QStringLiteral("%1 (%2)").arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()));
    };
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() != window || !w->isVisibleTo(window))
            continue;
        const QFontMetrics fm = w->fontMetrics();
        const bool clipped = cut::clipped(w);
        if (auto* label = qobject_cast<QLabel*>(w)) {
            QString text = label->text();
            if (text.isEmpty() || label->pixmap().isNull() == false)
                continue;
            if (label->textFormat() == Qt::RichText ||
                (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
                text = QTextDocumentFragment::fromHtml(text).toPlainText();
            else if (label->buddy())
                text = cut::shownText(text);
            QRect rect = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                        -label->margin());
            if (label->indent() > 0)
                rect.adjust(label->indent(), 0, 0, 0);
            const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
            // A text that the user's data makes long (a path) may be cut
            // when its tool tip holds it whole.
            const bool inToolTip = label->toolTip().contains(label->text());
            if (clipped || (!inToolTip && !cut::fits(fm, rect, flags, text)))
                out << QStringLiteral("label %1 \"%2\"").arg(name(w), text);
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            const QString text = cut::shownText(button->text());
            if (text.isEmpty())
                continue;
            QStyleOptionButton opt;
            opt.initFrom(button);
            opt.text = button->text();
            opt.icon = button->icon();
            opt.iconSize = button->iconSize();
            QStyle::SubElement element = QStyle::SE_PushButtonContents;
            if (qobject_cast<QCheckBox*>(button))
                element = QStyle::SE_CheckBoxContents;
            else if (qobject_cast<QRadioButton*>(button))
                element = QStyle::SE_RadioButtonContents;
            else if (!qobject_cast<QPushButton*>(button))
                continue;
            QRect rect = button->style()->subElementRect(element, &opt, button);
            if (!button->icon().isNull())
                rect.adjust(button->iconSize().width() + 4, 0, 0, 0);
            if (clipped || !cut::fits(fm, rect, Qt::AlignCenter, text))
                out << QStringLiteral("button %1 \"%2\"").arg(name(w), text);
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            if (group->title().isEmpty())
                continue;
            QStyleOptionGroupBox opt;
            opt.initFrom(group);
            opt.text = group->title();
            opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
            if (group->isCheckable())
                opt.subControls |= QStyle::SC_GroupBoxCheckBox;
            const QRect label = group->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, group);
            if (clipped || !group->rect().contains(label))
                out << QStringLiteral("group %1 \"%2\"").arg(name(w), group->title());
        } else if (auto* grid = qobject_cast<SpreadWidget*>(w)) {
            // Header rows, and the row-header columns of the data rows.
            const QString where = QStringLiteral("grid %1").arg(name(w));
            cut::tableCells(grid->headerView(), true, [](int, int) { return true; }, where, out);
            cut::tableCells(grid->dataView(), false, [grid](int, int c) { return grid->gridColumn(c) <= 0; }, where, out);
            // A grid without a vertical scroll bar shows all its rows whole.
            QTableView* body = grid->dataView();
            const int rows = body->model() ? body->model()->rowCount() : 0;
            if (rows > 0 && body->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff &&
                body->rowViewportPosition(rows - 1) + body->rowHeight(rows - 1) > body->viewport()->height())
                out << QStringLiteral("%1 row %2 cut").arg(where).arg(rows);
        } else if (auto* header = qobject_cast<QHeaderView*>(w)) {
            const QAbstractItemModel* model = header->model();
            if (!model)
                continue;
            const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 2;
            for (int s = 0; s < header->count(); ++s) {
                if (header->isSectionHidden(s))
                    continue;
                const QString text = model->headerData(s, header->orientation(), Qt::DisplayRole).toString();
                const QRect rect = header->orientation() == Qt::Horizontal
                                       ? QRect(0, 0, header->sectionSize(s) - margin, header->height())
                                       : QRect(0, 0, header->width() - margin, header->sectionSize(s));
                if (!cut::fits(fm, rect, Qt::AlignCenter, text))
                    out << QStringLiteral("header %1 \"%2\"").arg(name(w), text);
            }
        }
    }
    if (out.isEmpty())
        return {};
    return QStringLiteral("%1 \"%2\": %3")
        .arg(window->objectName(), window->windowTitle(), out.join(QStringLiteral(", ")))
        .toStdString();
}

// What a window manager adds around a top-level window: a title bar with the
// frame above and below (30 pixels in all) and a 4 pixel frame on each side.
// The offscreen platform draws no title bar, so a window is measured with it.
constexpr int kFrameHeight = 30;
constexpr int kFrameSide = 4;

// The window's opening size, with its title bar and frame, when it does not
// fit into a screen of width x height; empty when it fits. The window must
// be shown.
inline std::string largerThan(QWidget* window, int width, int height)
{
    const QSize size = window->frameGeometry().size().expandedTo(window->size() + QSize(2 * kFrameSide, kFrameHeight));
    if (size.width() <= width && size.height() <= height)
        return {};
    return QStringLiteral("%1 \"%2\" %3 x %4 with its title bar and frame")
        .arg(window->objectName(), window->windowTitle())
        .arg(size.width())
        .arg(size.height())
        .toStdString();
}

} // namespace testsupport
