#pragma once
// The request steps of the engine's step table that windows post: name
// reads (4), the current screen (11), run, user and date-time parameter
// writes (101-104, 150), pattern and segment writes with their read-backs
// (201-205, 91-94), the pattern copy (211, 212, 61, 62) and the commands of
// the multi run grid (311-316, 321-328). The transfer chains (51-54,
// 151-154) are TransferChains; install() puts both into an engine.
//
// Every reply is checked beyond its command and length: the numbers a reply
// echoes must be the ones asked for (row; pattern and item; pattern, segment
// and item), and a whole pattern must hold a segment count of 0..100. A reply
// that fails is not decoded and counts as no reply: the frame is sent again,
// at most three times in all. After the third unanswered send, or when a
// write is refused because what it carries holds no word to send, the step is
// abandoned, the waiting window is told and polling goes on.
//
// A write sends what it carries: the words and texts taken when it was posted
// (from the store, for a write posted without them). A read-back or read
// changes the store and the marks only when its device is the current one.

#include "StoreWriters.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class LinkEngine;
class TransferChains;
class TransferView;
class mdlQZ415_Common;

class RequestSteps : public QObject {
    Q_OBJECT
public:
    // Window names the steps report to.
    static const QString ScreenForm;   // frmQZ415Online_Screen
    static const QString DateTimeForm; // frmQZ415Online_DateTime
    static const QString RecvForm;     // frmQZ415_P_Recv
    static const QString SendForm;     // frmQZ415_P_Send
    static const QString FetchForm;    // frmQZ415_PTN_Recv

    // Installs the request steps and the transfer chains; the returned object
    // belongs to the engine. `common` must outlive the engine.
    static RequestSteps* install(LinkEngine& engine, mdlQZ415_Common& common);

    RequestSteps(LinkEngine& engine, mdlQZ415_Common& common);
    ~RequestSteps() override;

    StoreWriters& writers() { return m_writers; }
    mdlQZ415_Common& common() { return m_common; }
    TransferChains* chains() const { return m_chains.get(); }

    // --- For the step handlers (here and in TransferChains) ---
    // The four echoed digits at a reply column as a number; -1 when they are
    // not four digits.
    static int echo(LinkEngine& e, int col);
    // The word at reply columns col (high), col + 1 (low).
    static int word(LinkEngine& e, int col);
    // The registered window when it is the named one and still open.
    static TransferView* view(LinkEngine& e, const QString& formName);

    using Handler = std::function<void(LinkEngine&)>;
    using Check = std::function<bool(LinkEngine&)>;
    // Installs a step. `send` expects its reply and sends its frame (or sends
    // nothing when the store refuses); `check` tests the complete reply;
    // `failed` tells the waiting window that the step was abandoned.
    void addStep(int code, Handler send, Check check, Handler onReply, Handler failed = {});
    // While a `failed` handler runs: the step was abandoned because its last
    // send was refused (nothing went out), not because the device was silent.
    bool lastSendRefused() const { return m_refused; }

private:
    void installSingleSteps();
    void giveUp(LinkEngine& e, const Handler& failed);
    void refuse(const QString& what);
    // Writes a received screen picture as DispScr.BMP and tells the screen
    // window (when still open) the picture or the failure. Run after the
    // step has ended, so that a wait for another program's save in the folder
    // runs the event loop (the link polls on) like every other save.
    void saveScreen(const QByteArray& picture);

    LinkEngine& m_engine;
    mdlQZ415_Common& m_common;
    StoreWriters m_writers;
    std::unique_ptr<TransferChains> m_chains;
    bool m_refused = false; // the last send put no frame on the line
};
