#pragma once
// Entry box of the windows: a line edit that tells the window about the
// user's typing and about a finished entry.
//
// An entry is any change of the text that is not the window's own: keys,
// paste, input methods, drag and drop, undo, and a text set through the
// accessibility interface (a screen reader or an input tool). Only setText
// (the window's redraw and its clamping) and the box's own settling are the
// window's.
//
// Order of notifications for one entry by the user:
//   changed(text)   on every change of the entry; the text is the user's as
//                   typed (bounds are not applied while typing: "3",
//                   Backspace, "5" must give 35);
//   checking()      when the entry ends (Enter, leaving the box after an
//                   edit, a button of the window pressed, the window closed
//                   other than by Escape); the window clamps the text here;
//   committed(text) right after checking, with the text as it then stands.
// setText from code raises none of them. A redraw asks hasPendingEntry()
// first so that it never rewrites the box the user is typing in.
// A box turned off (disabled or hidden) while it holds an entry not yet
// ended drops it: the box shows what it showed before the entry and tells
// entryDropped(), so that the window shows its stored value. Only a box that
// is on commits an entry; a redraw of a box the user has left (another window
// took the focus) drops the entry too.
// Return ends the entry and goes no further: the window never sees it, so it
// cannot press a button of the window. Control characters (a pasted TAB or
// line end) never get into the text. A number box settles its entry when it
// ends, as every number entry is settled (EntryValidator::settled): a number
// is rounded to the box's decimals before checking(); a text that is no
// number is dropped, the box shows what it showed before the entry, and
// nothing is told. An emptied box is committed as empty: the window decides.
//
// Look: white, light yellow (255, 255, 192) while it has the focus, grey
// (192, 192, 192) with dark grey text while disabled.

#include <QWidget>

#include <optional>

class QLineEdit;

class MyText : public QWidget {
    Q_OBJECT
public:
    explicit MyText(QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);

    // Name a screen reader says: the caption beside the box.
    void setCaption(const QString& caption);

    // Digit settings. A number box takes an optional minus, up to
    // integerDigits digits (0 = any number of them) and, with decimals > 0, a
    // point and up to that many decimals (EntryValidator::AnyDecimals: any
    // number of them). setNumberOnly(false) lifts them. A text set from code
    // is shown as it is.
    void setNumberFormat(int integerDigits, int decimals);
    void setNumberOnly(bool on);
    // The decimals a number box takes (EntryValidator::AnyDecimals: any);
    // empty for a text box.
    std::optional<int> numberDecimals() const;
    void setMaxLength(int length);
    void setAlignment(Qt::Alignment alignment);

    // True while the user has the box (it holds the keyboard focus).
    bool isEditing() const;
    // True while the user has the box and has changed its text since the
    // entry was last ended: its text is the user's, not yet committed.
    bool hasPendingEntry() const { return isEditing() && m_edited; }
    // Shows the text the box showed before the entry under way (a window
    // that refuses the entry shows its stored value so again).
    void revertEntry();
    // Ends an entry the user made and has not ended yet, as Enter would
    // (also when the focus went to another window meanwhile); nothing when
    // there is none or the box is turned off.
    void commitPending();

    QLineEdit* lineEdit() const { return m_edit; }

signals:
    void changed(const QString& text);
    void checking();
    void committed(const QString& text);
    void gotFocus();
    // An entry not yet ended was dropped because the box was turned off.
    void entryDropped();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void commit();
    // The box is shown when its window is (not on a hidden page or under a covered view).
    bool shownInWindow() const;
    // Shows a text of the window's own (not an entry).
    void showOwn(const QString& text);
    void dropEntry();
    void applyValidator();
    void updateLook();

    QLineEdit* m_edit;
    bool m_edited = false; // the user changed the text since the last commit
    bool m_ownChange = false; // the text is being set by the window itself
    QString m_before;      // the text before the entry under way
    bool m_numberOnly = false;
    int m_integerDigits = 0;
    int m_decimals = 0;
};
