#include "MyText.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

#include "EntryValidator.h"

MyText::MyText(QWidget* parent)
    : QWidget(parent)
    , m_edit(new QLineEdit(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_edit);
    setFocusProxy(m_edit);
    m_edit->installEventFilter(this);
    m_edit->setAutoFillBackground(true);

    // Any change that is not the window's own is an entry: keys and paste
    // (textEdited), but also input methods, drag and drop and a text set
    // through the accessibility interface, which only textChanged tells.
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_ownChange)
            return;
        m_edited = true;
        emit changed(text);
    });
    connect(m_edit, &QLineEdit::returnPressed, this, &MyText::commit);
    applyValidator();
    updateLook();
}

QString MyText::text() const { return m_edit->text(); }

void MyText::setText(const QString& text)
{

    // A rewrite during the user's entry (clamping) keeps the entry pending.
    if (!isEditing())
        m_edited = false;
    if (!hasPendingEntry())
        m_before = text;
    showOwn(text);
}

void MyText::showOwn(const QString& text)
{
    if (m_edit->text() == text)
        return;
    const bool outer = m_ownChange;
    m_ownChange = true;
    EntryValidator::setTextUnchecked(m_edit, text);
    m_ownChange = outer;
}

void MyText::dropEntry()
{
    if (!m_edited)
        return;
    m_edited = false;
    showOwn(m_before);
    emit entryDropped();
}

void MyText::setCaption(const QString& caption)
{
    setAccessibleName(caption);
    m_edit->setAccessibleName(caption);
}

void MyText::setNumberFormat(int integerDigits, int decimals)
{
    m_integerDigits = qMax(0, integerDigits);
    m_decimals = decimals < 0 ? EntryValidator::AnyDecimals : decimals;
    m_numberOnly = true;
    applyValidator();
}

void MyText::setNumberOnly(bool on)
{
    m_numberOnly = on;
    applyValidator();
}

std::optional<int> MyText::numberDecimals() const
{
    return m_numberOnly ? std::optional<int>(m_decimals) : std::nullopt;
}

void MyText::setMaxLength(int length)
{
    const bool outer = m_ownChange;
    m_ownChange = true; // a text cut to the length is the window's
    m_edit->setMaxLength(length);
    m_ownChange = outer;
}

void MyText::setAlignment(Qt::Alignment alignment) { m_edit->setAlignment(alignment); }

bool MyText::isEditing() const { return m_edit->hasFocus(); }

void MyText::applyValidator()
{
    const QValidator* old = m_edit->validator();
    m_edit->setValidator(m_numberOnly ? new EntryValidator(m_integerDigits, m_decimals, m_edit)
                                      : new EntryValidator(m_edit));
    delete old;
}

void MyText::revertEntry()
{
    m_edited = false;
    showOwn(m_before);
}

void MyText::commitPending()
{
    // A box that is off holds no entry to commit.
    if (m_edited && isEnabled() && m_edit->isEnabled())
        commit();
}

bool MyText::shownInWindow() const { return m_edit->isVisibleTo(window()); }

void MyText::commit()
{
    // A box hidden in its window (another page, a covered view) takes no
    // entry, whatever reached it (the accessibility interface can give it the
    // focus and a text): the box shows what it showed before.
    if (!shownInWindow()) {
        revertEntry();
        return;
    }
    if (m_numberOnly && !m_edit->text().isEmpty()) {
        // The entry is settled as every number entry is (EntryValidator):
        // rounded to the box's decimals, or, when it is no number, dropped
        // for the text the box showed before it.
        const std::optional<QString> number = EntryValidator::settled(m_edit->text(), m_decimals);
        m_edited = false;
        showOwn(number.value_or(m_before));
        if (!number)
            return;
    }
    emit checking();
    m_edited = false;
    // A window may close itself on the entry.
    const QPointer<MyText> self(this);
    emit committed(m_edit->text());
    if (self)
        m_before = m_edit->text();
}

bool MyText::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit) {
        if (event->type() == QEvent::FocusIn) {
            updateLook();
            if (!m_edited)
                m_before = m_edit->text();
            emit gotFocus();
        } else if (event->type() == QEvent::FocusOut) {
            updateLook();
            // Only a move to another control of the same window ends the
            // entry: switching windows keeps it open, and a window being
            // closed or destroyed gets no call back. The focus has already
            // left, so a redraw from the commit may rewrite the box.
            // A box being turned off drops its entry instead (below).
            const QWidget* next = QApplication::focusWidget();
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (m_edited && next && next->window() == window() && reason != Qt::ActiveWindowFocusReason
                && reason != Qt::PopupFocusReason && m_edit->isEnabled() && m_edit->isVisible())
                commit();
        } else if ((event->type() == QEvent::EnabledChange && !m_edit->isEnabled())
                   || (event->type() == QEvent::Hide && !event->spontaneous() && !window()->isHidden())) {
            // Turned off, or hidden by the program (not by minimising the
            // window): the entry is dropped. A window being closed or
            // destroyed hides its boxes too; its own close decides what to
            // commit, and a window half destroyed must hear nothing.
            dropEntry();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MyText::keyPressEvent(QKeyEvent* event)
{
    // The line edit handles Return (the commit) and passes it on; it stops here.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MyText::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        updateLook();
    QWidget::changeEvent(event);
}

void MyText::updateLook()
{
    QColor back = Qt::white;
    if (!isEnabled())
        back = QColor(192, 192, 192);
    else if (m_edit->hasFocus())
        back = QColor(255, 255, 192);
    QPalette pal = m_edit->palette();
    pal.setColor(QPalette::Base, back);
    pal.setColor(QPalette::Disabled, QPalette::Base, QColor(192, 192, 192));
    // Dark grey on the grey of a disabled box: a contrast of 5.7:1, readable
    // and still apart from the black of an enabled box.
    pal.setColor(QPalette::Disabled, QPalette::Text, QColor(64, 64, 64));
    m_edit->setPalette(pal);
}
