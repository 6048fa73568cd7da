#pragma once
// The request/reply engine: the only part of the program that talks to the
// controllers. While the port is open it checks which devices of the list
// answer (link check, step 10), polls the good ones round robin (steps 1, 2, 3)
// and carries out the requests windows post (LinkState::post), in the order
// posted, each to the end of its steps, between its own polls. A request
// addresses the device it was posted for and sends what it carries, taken
// when it was posted, never what the store holds when it goes out; one posted
// during the link check waits for its end. A reply changes the store and its
// marks only when it comes from the device whose data the store holds (the
// current device). A stop abandons the transfer or screen read, waiting and
// under way, and nothing else. Every request ends once, in one
// RequestOutcome, reported in one place (requestEnded): what ends unwritten
// is told in the window that posted it while it is open, else in the status
// bar, and the controller's value is read again for the window. The store
// holds only what the controllers said: replies, and each write frame as the
// controller acknowledges it. A request's entries are shown over the store
// while it waits or is under way and leave when it ends; every window that
// shows store cells then redraws (shownChanged). The pattern cache follows
// the store: saved whenever a reply or an acknowledgement changed pattern
// cells, for the device whose data the store holds. A post while the port is
// closed or lost is refused. Each step ends its request itself (finish, after
// acknowledged for a write); a return to polling is never taken for
// "written". What a request kind is, in words, and what reads it back are
// RequestKinds. One request
// frame is outstanding at a time;
// everything runs on the UI thread, sequenced by timers and the port's
// receive event.
//
// Steps are a table over CommStep: each step code has a sender (builds and
// sends its frame, naming the reply it awaits) and a reply handler; a step may
// also say what happens after its third unanswered send. A later request step
// is added with setStep(code, {...}); see installPollSteps() for the pattern.
//
// Unanswered sends: a frame is sent at most three times. A send counts as
// unanswered when no acceptable reply comes within the reply time-out, or
// when a complete reply carries another command (one of the protocol or an
// unknown one), another controller's address or another length than the step
// awaits. Bytes that may still become the awaited reply restart the
// time-out, but no send waits longer than its attempt limit. A time-out ends
// what the receive buffer holds, and a head that cannot start the awaited
// reply is passed over at once, so a cut reply or line noise costs at most one
// time-out.

#include "LinkState.h"
#include "ReplyDecoders.h"
#include "ReplyParser.h"
#include "mdlQZ415_Protocol.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVector>

#include <functional>

class DeviceList;
class HistoryWriter;
class ParameterStore;
class QWidget;
#include "SerialControl.h"

class LinkEngine : public QObject, public LinkState {
    Q_OBJECT
public:
    // Step codes the engine itself runs; the others of CommStepCode are added
    // by the request steps.
    enum CommStepCode { StepReadRunParams = 1, StepReadCurrentValues = 2, StepReadUserParams = 3, StepLinkCheck = 10 };

    struct Timings {
        int sendTickMs = 50;      // tmrSend
        int lampMs = 100;         // tmrBall_Send, tmrBall_Recv
        int pollWaitMs = 50;      // wait before reading a poll or read reply
        int longWaitMs = 100;     // wait before reading a write or full user-parameter reply
        int replyTimeoutMs = 500; // tmrRecvErr
    };

    struct Step {
        // Builds and sends the step's frame: calls expectReply() and one
        // Send* builder (or a store writer) of protocol().
        std::function<void(LinkEngine&)> send;
        // Acts on the awaited reply, which stands alone in sprdCommD().
        std::function<void(LinkEngine&)> onReply;
        // After the third unanswered send; empty: the device is marked not
        // linked, the step is abandoned, the waiting window is told, polling resumes.
        std::function<void(LinkEngine&)> onGiveUp;
    };

    LinkEngine(const QString& programFolder, ParameterStore& store, DeviceList& devices, HistoryWriter& history,
               Timings timings, QObject* parent = nullptr);
    LinkEngine(const QString& programFolder, ParameterStore& store, DeviceList& devices, HistoryWriter& history,
               QObject* parent = nullptr)
        : LinkEngine(programFolder, store, devices, history, Timings{}, parent)
    {
    }
    ~LinkEngine() override;

    // CommPortRef: the port the engine talks through.
    void setPort(SerialControl* port);
    SerialControl* port() const { return m_port; }
    mdlQZ415_Protocol& protocol() { return m_protocol; }
    ReplyDecoders& decoders() { return m_decoders; }
    ParameterStore& store() { return m_store; }
    DeviceList& devices() { return m_devices; }
    // The receive buffer.
    ReceiveBuffer& sprdCommD() { return m_buffer; }
    const Timings& timings() const { return m_timings; }

    // Baud text of the port settings (chooses the WHO reply wait and the
    // attempt limit).
    QString BaudText = QStringLiteral("115200");
    // Interval of tmrRecvErr; set once at start-up.
    void setReplyTimeoutMs(int ms);

    // Engine part of opening the port: the waiting requests, the retry count,
    // the receive buffer and the reply time-out are cleared, the device grid's
    // link states painted white, no device is current, and the link check starts.
    void portOpened();
    // The port was closed: the reply under way is no longer awaited, the
    // request under way and the waiting ones are abandoned (the windows
    // waiting for them are told). Returns how many were not sent.
    int portClosed();
    // Before the port is closed: a reply that has arrived and waits for its
    // read is taken, so a write the controller acknowledged counts as written.
    void portClosing();
    // The port went away while open (raised by the port itself): the engine
    // stops (no timer runs, nothing is resent), the waiting requests are
    // cancelled and the windows waiting for them are told, and every device
    // counts as not linked. Until the port is opened again a post is refused.
    void portLost();
    // Tells the user in a window, once the handling under way is over: the
    // texts told while its box is shown follow in the next box.
    static void tellIn(QWidget* window, const QString& text);
    // Why a post past MaxWaiting is refused.
    static QString refusalText();
    // What the user is told of a request that ended unwritten: the device,
    // what was not written and why.
    static QString outcomeText(const LinkRequest& request, RequestOutcome outcome, const QString& why);
    // What a post is refused with while the port is closed or lost.
    static QString portClosedText();
    // How many of the user's requests the last close or loss of the port left
    // unsent (the engine's own read-backs are not counted).
    int notSentAtPortEnd() const { return m_notSent; }
    // What the user is told of them.
    static QString notSentText(int count);
    // The device list was rebuilt (run-mode dialog). A waiting request keeps
    // its device and is dropped when that device is gone; with the port open
    // the reply under way is no longer awaited and the link check starts again
    // on the new list.
    void deviceListChanged(const QVector<int>& oldNumbers);
    // Every change of the current device goes through here: what was fetched
    // for another device (pattern and name marks, patterns and names in the
    // store) is dropped. 0 (no device while the port opens) drops nothing: the
    // device the link check then makes current is compared with the last one.
    void setCurrentDevice(int number);

    // Device walkers over the device grid's link states.
    int NextDevIndex() const;
    // First index from start on (wrapping past the end) whose state reads
    // "양호"; -1 when no device is good.
    int NextGoodDevIndex(int start) const;

    // A window's refresh timer (ActiveRefreshTimer) and step view.
    void registerRefreshTimer(QTimer* timer) { ActiveRefreshTimer = timer; }
    void registerStepView(QObject* window) { m_stepView = window; }
    QObject* stepView() const { return m_stepView; }

    // Step table.
    void setStep(int code, Step step) { m_steps.insert(code, std::move(step)); }
    // What a write posted without its words or text takes from the store
    // when it is posted (request.carried is false).
    using Taker = std::function<void(LinkEngine&, LinkRequest&)>;
    void setTaker(int code, Taker taker) { m_takers.insert(code, std::move(taker)); }
    bool hasStep(int code) const { return m_steps.contains(code); }
    // An extra test of a complete reply of the awaited command and length
    // (echoed numbers, block contents): false makes it count as no reply.
    void setReplyCheck(int code, std::function<bool(LinkEngine&)> check) { m_replyChecks.insert(code, std::move(check)); }

    // --- For step senders and handlers ---
    // Device number of the polling position.
    int polledDevice() const;
    // Names the reply the frame about to be sent awaits: its device (the one
    // the request is addressed to), command, item number n (for the length of
    // RRP, RUP, RPD, RSD replies) and the wait before reading it.
    void expectReply(int device, const char* cmd, int n, int waitMs);
    // After a full read or a read-back: fires ActiveRefreshTimer when a write
    // was acknowledged or a refresh requested since it last fired. A refresh
    // request is answered (cleared) only by a read of the user parameters.
    void applyRefreshRule(bool userParamsRead = false);
    // The polling moves on to this device index at the next send.
    void setNextPollIndex(int index) { m_nextPollIndex = index; }
    // Tells the registered step view that a step ended.
    void notifyStepEnded(int step, bool completed);
    // Moves on to polling the next good device (or restarts the link check).
    void resumePolling();
    // The controller acknowledged the last frame of what the request under
    // way writes: it counts as written whatever happens to its read-back.
    void acknowledged();
    // The controller acknowledged a frame that wrote `words` into cells
    // (firstCol.., row) of a store grid (`byColumn`: cells (col, firstRow..)):
    // they go into the store when it holds the request's device (-1, a word
    // never sent, changes nothing).
    void acknowledgedCells(StoreGrid g, int firstCol, int row, const QList<int>& words);
    void acknowledgedWord(StoreGrid g, int col, int row, int word) { acknowledgedCells(g, col, row, {word}); }
    void acknowledgedText(int row, const QString& text);
    // The word a frame of the request under way sends for a store cell: the
    // user's entry when the request gives one, else the controller's word as
    // the store holds it now (while the store holds the request's device),
    // else `posted`, the word taken when the request was posted.
    int wordToSend(StoreGrid g, int col, int row, int posted) const;
    // The request under way ends here, as its step says, and polling goes
    // on. Every step that ends a request calls it: the engine never takes a
    // return to polling for a written request.
    void finish(RequestOutcome outcome = RequestOutcome::Written, const QString& why = QString());
    // A reply landed in the store: the windows that show its cells redraw.
    void replyLanded();
    // Starts the link check over from the first device.
    void restartLinkCheck();
    // List index of the device the frame under way was addressed to (-1: none).
    int addressedIndex() const;
    // The reply in hand came from the device whose data the store holds: only
    // then does it change the store or the marks (PatternReceived, NameReceived).
    bool replyLands() const { return CurrentDevice != 0 && m_expectDevice == CurrentDevice; }

    // Link-check lamp state for a window; true while lit.
    bool sendLampLit() const { return m_sendLamp; }
    bool recvLampLit() const { return m_recvLamp; }

    QTimer tmrSend;
    QTimer tmrRecvErr;
    QTimer tmrBall_Send;
    QTimer tmrBall_Recv;

signals:
    // Status bar panel 4.
    void message(const QString& text);
    // End of a pass of the link check (banner hidden; menus follow `linked`).
    void linkCheckEnded(bool linked);
    // lblMC_No shows the current device.
    void currentDeviceShown(int deviceNumber);
    void sendLampChanged(bool lit);
    void recvLampChanged(bool lit);
    // A request ended (the one report of every outcome); `text` is what the
    // user was told (empty for Written).
    void requestOutcome(const LinkRequest& request, RequestOutcome outcome, const QString& text);
    // What a window shows of the store changed: an entry left, or a reply
    // or an acknowledgement changed cells. Every window showing store cells
    // redraws (unless the user is typing in the box).
    void shownChanged();
    // A request ended whose replies or acknowledgements changed pattern cells
    // of the device whose data the store holds: save its cache now, from the
    // store as it is. (A request that ends after another device was chosen
    // saves nothing: the store no longer holds its device's data.)
    void patternCacheDue();

protected:
    void stopPosted() override;
    bool knowsCode(int code) const override { return m_steps.contains(code); }
    void takeWrites(LinkRequest& request) override;
    void showEntries(const LinkRequest& request) override;
    void hideEntries(const LinkRequest& request) override;
    QString notTaken() const override;
    void requestEnded(const LinkRequest& request, RequestOutcome outcome, const QString& why) override;

private:
    void installPollSteps();
    bool takesRequests() const;
    void takeRequest();
    // Drops the waiting requests; each waiting window is told why.
    void abandonWaiting(const QString& why);
    // The end of the port: the request under way and the waiting ones are
    // cancelled; returns how many waited.
    int abandonAll(const QString& why);
    // Runs the give-up of a request's step (the waiting window puts its
    // buttons back), without an outcome.
    void abandonStep(int step);
    void runGiveUp(int step);
    // The request under way ended.
    void endUnderWay(RequestOutcome outcome, const QString& why = QString());
    // After an unwritten write for the current device: the controller's
    // value is read again and the window redraws from it.
    void readBackAfter(const LinkRequest& request);
    // Saves the pattern cache when replies or acknowledgements changed it.
    void savePatternsIfChanged();
    // The store holds the data of the request's device.
    bool storeHolds(const LinkRequest& request) const;
    static bool pollStep(int step);
    // The send window holds a parameter set loaded to be sent.
    bool sendSetHeld() const;
    void onSendTick();
    void onComm(int event);
    void readPort();
    void processBuffer();
    void onRecvErr();
    void attemptFailed();
    void giveUp();
    void endAttempt();
    // The buffer starts with a reply head of another command the parser
    // knows, whose bytes end where the awaited reply would (the awaited reply
    // with disturbed command letters): Complete once whole, Arriving while no
    // end has come yet.
    enum class Unknown;
    Unknown relabelled() const;
    void restartSilence();
    void resumeSilence();
    bool mayBeAwaited() const;
    // The buffer starts with a reply of a command the parser does not know,
    // or of the awaited command from another address: whole (head to ETX CR
    // LF, or the awaited length), still arriving, or none (or cut short by the
    // next reply's head).
    enum class Unknown { None, Arriving, Complete };
    Unknown unknownReply() const;
    bool acceptable(bool* stillArriving) const;
    void linkCheckFound();
    void linkCheckTimedOut();
    void endOfLinkCheck(bool lastAnswered);
    void setLinkState(int index, bool good);
    int attemptLimitMs() const;

    QString m_folder;
    ParameterStore& m_store;
    DeviceList& m_devices;
    Timings m_timings;
    mdlQZ415_Protocol m_protocol;
    ReplyDecoders m_decoders;
    ReceiveBuffer m_buffer;
    ReplyParser m_parser;
    QPointer<SerialControl> m_port;
    QPointer<QObject> m_stepView;
    QHash<int, Step> m_steps;
    QHash<int, std::function<bool(LinkEngine&)>> m_replyChecks;
    QHash<int, Taker> m_takers;

    // The send under way.
    bool m_attemptActive = false;
    int m_expectDevice = -1;
    QByteArray m_expectCmd;
    int m_expectLen = -1; // -1: any length (WHO)
    QDeadlineTimer m_silenceDeadline;
    QTimer m_attemptLimit;
    QTimer m_readDelay;
    bool m_sendLamp = false;
    bool m_recvLamp = false;
    int m_nextPollIndex = -1;      // device index the polling moves to; -1: stays
    int m_fetchedFor = 0;          // device NUMBER the pattern marks and store belong to
    bool m_initialUserRead = false; // the user parameters are read before polling starts
    int m_notSent = 0;
    bool m_requestUnderWay = false; // UnderWay is being carried out
    bool m_sendRefused = false;     // the last send put no frame on the line
    bool m_acknowledged = false;    // the request under way was acknowledged
    bool m_portLost = false;        // the port went away; nothing is taken until it opens again
};


