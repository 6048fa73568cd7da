#pragma once
// What the run-settings and save-settings windows share: a modal window over
// user parameters of the current device, drawn from sprdUP and written one
// parameter at a time (request 102). Each window is a table of rows that the
// frame binds:
//   Choice  a group of buttons; the chosen one is green; a click writes the
//           button's value into sprdUP and posts it;
//   Entry   a number box; it clamps when the entry ends and, on commit, writes
//           the word actually sent (clamped, scaled, rounded) into sprdUP and
//           posts it; a text without a number sends nothing and shows the
//           store again. Enter sends only an entry made since the last
//           commit; a box turned off under an entry drops it and shows the
//           store.
// The redraw never rewrites the box the user is typing in, nor a committed
// entry before the controller's value is read back (EntryHold). The engine
// fires tmrRefresh after a read-back; the window then redraws.

#include "RunContext.h"
#include "RunEntry.h"

#include <QDialog>
#include <QTimer>
#include <QVector>
#include <functional>

class EntryHold;
class MyText;
class QGridLayout;
class QPushButton;
class QWidget;

class FuncSettingsFrame : public QDialog {
    Q_OBJECT
public:
    struct Choice {
        int param;
        QString label;
        QStringList captions;
        QList<int> values;                   // value written by each button
        std::function<int(qint64)> shownIndex; // button shown for a stored value
        bool below = false; // the buttons on a row of their own under the label, from the left
    };
    struct Entry {
        int param;
        QString label;
        QString unit;
        RunEntry::Rule rule;
        int integerDigits;
        int decimals; // shown as raw / 10^decimals with that many decimals
        bool besidePrevious = false; // box and unit on the previous entry's line
    };

    QTimer tmrRefresh;
    QPushButton* btnClose = nullptr;

    // Redraws every control from sprdUP.
    void redraw();
    // Row helpers: a whole-number box, a box of tenths (word = value x 10),
    // an on/off group (button 0 writes 1, button 1 "해제" writes 0; a stored
    // value above 0 shows button 0).
    static RunEntry::Rule whole(int low, int high);
    static RunEntry::Rule tenths(int low, int high);
    static Choice onOff(int param, const QString& label, const QString& onCaption = QStringLiteral("설정"));

    // The buttons of the choice row for a parameter, the box of an entry row.
    QVector<QPushButton*> buttons(int param) const;
    MyText* box(int param) const;

protected:
    FuncSettingsFrame(const RunContext& context, const QString& name, const QString& caption, QWidget* parent);
    ~FuncSettingsFrame() override;

    // A panel under a gradient title; rows are added to its grid.
    QGridLayout* addPanel(const QString& title);
    void addChoice(QGridLayout* panel, const Choice& choice);
    void addEntry(QGridLayout* panel, const Entry& entry);
    void addLabel(QGridLayout* panel, const QString& text, int row, int col, int colSpan = 1);
    // Finishes the layout (the close button) and loads: registers the refresh
    // timer, sets SettingsFormOpen and draws.
    void finish();
    // The window's own part of a redraw (after the rows are drawn).
    virtual void redrawExtra() {}

    void closeEvent(QCloseEvent* event) override;
    qint64 stored(int param) const;
    RunContext m_ctx;

private:
    struct BoundChoice {
        Choice row;
        QVector<QPushButton*> buttons;
    };
    struct BoundEntry {
        Entry row;
        MyText* box;
    };
    void choiceClicked(BoundChoice& c, int index);
    void entryChecked(BoundEntry& e);
    void entryCommitted(BoundEntry& e, const QString& text);
    void drawEntry(const BoundEntry& e);
    // Posts a write of user parameter `param`; an entry's box holds it until read back.
    void post(int param, qint64 word, bool holdBox);

    EntryHold* m_hold = nullptr;
    QWidget* m_panels = nullptr;
    QVector<BoundChoice> m_choices;
    QVector<BoundEntry> m_entries;
};
