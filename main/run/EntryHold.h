#pragma once
// The one Enter rule of the run windows' entry boxes, and the hold of a
// committed entry until the controller's value is read back.
//
// Enter ends an entry only when the box's text was changed since its last
// commit by anything but the window's own redraw (keys, paste, input methods,
// drag and drop, the accessibility interface: MyText::hasPendingEntry); with
// nothing entered since, Enter does nothing. So a second Enter, or Enter on a
// box nobody changed, sends nothing, whatever the box shows, and an entry is
// sent even when it equals the value shown. A box turned off under an entry
// drops it (MyText).
//
// After a commit the box keeps the entered value until the controller's value
// is read back. A read whose frame went out before the write (a poll under
// way when Enter was pressed, or one run while the write waits its turn)
// still brings the old value, so the window's redraw leaves a held box alone
// until the engine has sent, after the write was carried out, the read that
// brings the box's value back (run items, current values or user parameters
// of the write's device) and has had its reply. The end of the write is the
// engine's outcome of the request; a write that ends unwritten lets the box
// go at once. The read-back follows the frames the engine sends at its send
// ticks; with the port closed nothing is held.

#include "LinkState.h"

#include <QHash>
#include <QObject>

#include <optional>

class LinkEngine;
class MyText;

class EntryHold : public QObject {
    Q_OBJECT
public:
    // The poll that reads a box's value back.
    enum class Read { RunItems, CurrentValues, UserParams };

    explicit EntryHold(LinkEngine& engine, QObject* parent = nullptr);

    // Enter in the box ends an entry only when one was made since the last
    // commit.
    static void enterEndsTypedEntriesOnly(MyText* box);

    // Posts the write of the box `key` for the window `from`; false when the
    // engine refused it (the engine tells the window). A posted write holds
    // the box until its value is read back, or until the write ends unwritten.
    bool post(int key, const LinkRequest& request, Read read, QObject* from);
    // The box shows its committed entry: the redraw leaves it alone.
    bool holds(int key) const;

signals:
    // The controller's value of the box is in the store: the window shows it.
    void released(int key);

private:
    struct Held {
        LinkRequest request; // as the engine keeps it
        Read read;
        bool written = false; // the engine reported the write carried out
        bool reading = false; // the read that brings the value back went out after it
    };
    // A frame the engine sent: its step and the device it went to.
    struct Sent {
        int step = 0;
        int device = 0;
        bool operator==(const Sent& o) const { return step == o.step && device == o.device; }
    };
    void frameSent();
    Sent sentNow() const;
    void requestEnded(const LinkRequest& request, RequestOutcome outcome);
    bool portOpen() const;
    static int readStep(Read read);

    LinkEngine& m_engine;
    QHash<int, Held> m_held;
    quint64 m_frames = 0;
    std::optional<Sent> m_last;
};
