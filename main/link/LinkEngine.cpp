#include "LinkEngine.h"

#include "DeviceList.h"
#include "Frame.h"
#include "LinkSettings.h"
#include "LinkStepView.h"
#include "MessageBoxes.h"
#include "ParameterStore.h"
#include "RequestKinds.h"
#include "RequestSteps.h"
#include "SerialControl.h"
#include "StoreWriters.h"
#include "TransferView.h"

#include <QColor>
#include <QStringList>
#include <QVariant>
#include <QWidget>

namespace {
const QString kGood = QStringLiteral("양호");
const QString kBad = QStringLiteral("불량");
constexpr int kMaxSends = 3;
constexpr int kFirstNameRow = 12;    // pattern names in the text store

QStringList userParamTexts(const ParameterStore& store)
{
    QStringList texts;
    texts.reserve(ParameterStore::UserParams);
    for (int n = 1; n <= ParameterStore::UserParams; ++n)
        texts.append(store.sprdUP.text(1, n));
    return texts;
}
} // namespace

LinkEngine::LinkEngine(const QString& programFolder, ParameterStore& store, DeviceList& devices,
                       HistoryWriter& history, Timings timings, QObject* parent)
    : QObject(parent),
      m_folder(programFolder),
      m_store(store),
      m_devices(devices),
      m_timings(timings),
      m_protocol(programFolder),
      m_decoders(store, devices, *this, history, programFolder),
      m_parser(m_buffer)
{
    tmrSend.setSingleShot(true);
    tmrSend.setTimerType(Qt::PreciseTimer);
    tmrSend.setInterval(m_timings.sendTickMs);
    tmrRecvErr.setSingleShot(true);
    tmrRecvErr.setTimerType(Qt::PreciseTimer);
    tmrRecvErr.setInterval(m_timings.replyTimeoutMs);
    tmrBall_Send.setSingleShot(true);
    tmrBall_Send.setInterval(m_timings.lampMs);
    tmrBall_Recv.setSingleShot(true);
    tmrBall_Recv.setInterval(m_timings.lampMs);
    m_attemptLimit.setSingleShot(true);
    m_readDelay.setSingleShot(true);
    m_readDelay.setTimerType(Qt::PreciseTimer);

    connect(&tmrSend, &QTimer::timeout, this, &LinkEngine::onSendTick);
    connect(&tmrRecvErr, &QTimer::timeout, this, &LinkEngine::onRecvErr);
    connect(&m_attemptLimit, &QTimer::timeout, this, [this] {
        if (m_attemptActive)
            attemptFailed();
    });
    connect(&m_readDelay, &QTimer::timeout, this, &LinkEngine::readPort);
    connect(&tmrBall_Send, &QTimer::timeout, this, [this] {
        m_sendLamp = false;
        emit sendLampChanged(false);
    });
    connect(&tmrBall_Recv, &QTimer::timeout, this, [this] {
        m_recvLamp = false;
        emit recvLampChanged(false);
    });
    m_protocol.setRecvErrTimer(&tmrRecvErr);
    // Entries are shown over the data of the current device.
    m_store.followDevice(&CurrentDevice);
    // The share of a screen picture received so far goes to the waiting window.
    m_parser.onProgress = [this](int percent) {
        if (auto* view = qobject_cast<LinkStepView*>(m_stepView.data()))
            view->showStepProgress(percent);
    };
    installPollSteps();
}

LinkEngine::~LinkEngine()
{
    m_store.followDevice(nullptr);
    m_store.clearEntries();
}

void LinkEngine::setPort(SerialControl* port)
{
    if (m_port)
        disconnect(m_port, nullptr, this, nullptr);
    m_port = port;
    m_protocol.setPort(port);
    if (port) {
        connect(port, &SerialControl::OnComm, this, &LinkEngine::onComm);
        connect(port, &SerialControl::PortLost, this, &LinkEngine::portLost);
    }
}

void LinkEngine::setReplyTimeoutMs(int ms)
{
    m_timings.replyTimeoutMs = ms;
    tmrRecvErr.setInterval(ms);
}

// ---------------------------------------------------------------------------
// Steps of the link check and the polling cycle

void LinkEngine::installPollSteps()
{
    setStep(StepLinkCheck, {
        [](LinkEngine& e) {
            emit e.message(QStringLiteral("기기의 연결상태 검사 중 ..."));
            e.expectReply(e.polledDevice(), "WHO", 0, LinkSettings::whoReplyWaitMs(e.BaudText, e.ReplyWaitMs));
            e.protocol().SendWHO(e.polledDevice());
        },
        [](LinkEngine& e) { e.linkCheckFound(); },
        [](LinkEngine& e) { e.linkCheckTimedOut(); },
    });
    setStep(StepReadRunParams, {
        [](LinkEngine& e) {
            e.expectReply(e.polledDevice(), "RRP", 0, e.timings().pollWaitMs);
            e.protocol().SendRRP(e.polledDevice(), 0);
        },
        [](LinkEngine& e) {
            e.decoders().Disp_RRP(e.sprdCommD(), e.PollDevIndex);
            e.CommStep = StepReadCurrentValues;
        },
        [](LinkEngine& e) {
            // The device keeps its "양호": it counts as linked again at its next reply.
            const int i = e.addressedIndex();
            if (i >= 0)
                e.devices().DeviceOnline[i] = false;
            const int next = e.NextGoodDevIndex(e.PollDevIndex + 1);
            if (next < 0)
                e.restartLinkCheck();
            else
                e.setNextPollIndex(next);
        },
    });
    setStep(StepReadCurrentValues, {
        [](LinkEngine& e) {
            e.expectReply(e.polledDevice(), "RCV", 0, e.timings().pollWaitMs);
            e.protocol().SendRCV(e.polledDevice());
        },
        [](LinkEngine& e) {
            e.decoders().Disp_RCV(e.sprdCommD(), e.PollDevIndex);
            // A parameter set loaded to be sent is not overwritten by the
            // controller's values before it goes out.
            if ((e.SettingsFormOpen || e.ReservationWaiting || e.RefreshRequested) && !e.sendSetHeld())
                e.CommStep = StepReadUserParams;
            else
                e.resumePolling();
        },
        m_steps.value(StepReadRunParams).onGiveUp,
    });
    setStep(StepReadUserParams, {
        [](LinkEngine& e) {
            e.expectReply(e.CurrentDevice, "RUP", 0, e.timings().longWaitMs);
            e.protocol().SendRUP(e.CurrentDevice, 0);
        },
        [](LinkEngine& e) {
            if (e.replyLands()) {
                const QStringList before = userParamTexts(e.store());
                e.decoders().Disp_RUP(e.sprdCommD());
                // A value the controller changed on its own is drawn in the windows showing it.
                if (userParamTexts(e.store()) != before)
                    e.replyLanded();
            }
            e.m_initialUserRead = false;
            e.applyRefreshRule(true);
            e.resumePolling();
        },
        [](LinkEngine& e) {
            // No window waits for this read: the current device is not linked,
            // polling goes on.
            const int i = e.addressedIndex();
            if (i >= 0)
                e.devices().DeviceOnline[i] = false;
            e.m_initialUserRead = false;
            e.resumePolling();
        },
    });
}

void LinkEngine::resumePolling()
{
    const int next = NextGoodDevIndex(PollDevIndex + 1);
    if (next < 0) {
        restartLinkCheck();
        return;
    }
    PollDevIndex = next;
    CommStep = StepReadRunParams;
}

void LinkEngine::restartLinkCheck()
{
    CommStep = StepLinkCheck;
    PollDevIndex = 0;
    m_nextPollIndex = 0;
    m_initialUserRead = false;
}

void LinkEngine::setLinkState(int index, bool good)
{
    m_store.sprdStatus.setText(2, index + 1, good ? kGood : kBad);
    m_store.sprdStatus.setBackColor(2, index + 1, good ? QColor(0, 255, 0) : QColor(0, 0, 0));
}

void LinkEngine::linkCheckFound()
{
    m_buffer.clear();
    const int number = m_devices.DeviceNumbers[PollDevIndex];
    if (CurrentDevice == 0)
        setCurrentDevice(number);
    emit message(QStringLiteral("기기번호 [%1] QZ415과 연결 되었습니다.").arg(number));
    setLinkState(PollDevIndex, true);
    m_devices.DeviceOnline[PollDevIndex] = true;
    const int next = NextDevIndex();
    if (next != 0) {
        m_nextPollIndex = next;
        CommStep = StepLinkCheck;
        RetryCount = 0;
        return;
    }
    endOfLinkCheck(true);
}

void LinkEngine::linkCheckTimedOut()
{
    m_buffer.clear(); // whatever the silent device sent is no reply
    const int number = m_devices.DeviceNumbers[PollDevIndex];
    emit message(QStringLiteral("기기번호 [%1] ==> 통신불량").arg(number));
    setLinkState(PollDevIndex, false);
    m_devices.DeviceOnline[PollDevIndex] = false;
    const int next = NextDevIndex();
    if (next != 0) {
        m_nextPollIndex = next;
        CommStep = StepLinkCheck;
        RetryCount = 0;
        return;
    }
    endOfLinkCheck(false);
}

void LinkEngine::endOfLinkCheck(bool lastAnswered)
{
    // EnableByLink: one fresh column per device in the run grids.
    m_store.rebuildRunGrids(m_devices);
    const bool linked = m_devices.DeviceOnline.contains(true);
    emit message(QString());
    if (linked) {
        emit currentDeviceShown(CurrentDevice);
        emit linkCheckEnded(true);
        if (lastAnswered) {
            // The last device answered: polling starts with the first good device.
            m_nextPollIndex = NextGoodDevIndex(0);
            CommStep = StepReadRunParams;
        } else {
            // Read all user parameters of the current device before polling.
            PollDevIndex = 0;
            m_nextPollIndex = -1;
            CommStep = StepReadUserParams;
            RetryCount = 0;
            m_initialUserRead = true;
        }
    } else {
        emit linkCheckEnded(false);
        // No device to carry out what waits: the windows are told.
        abandonWaiting(QStringLiteral("응답하는 기기가 없어 취소되었습니다."));
        // The check starts over from the first device.
        PollDevIndex = 0;
        m_nextPollIndex = 0;
        CommStep = StepLinkCheck;
    }
}

// ---------------------------------------------------------------------------
// Device walkers

int LinkEngine::NextDevIndex() const { return PollDevIndex + 1 <= m_devices.LastDevIndex() ? PollDevIndex + 1 : 0; }

int LinkEngine::NextGoodDevIndex(int start) const
{
    const int n = m_devices.count();
    if (n == 0)
        return -1;
    if (start < 0 || start >= n)
        start = 0;
    for (int k = 0; k < n; ++k) {
        const int i = (start + k) % n;
        if (m_store.sprdStatus.text(2, i + 1) == kGood)
            return i;
    }
    return -1;
}

int LinkEngine::polledDevice() const
{
    return m_devices.validIndex(PollDevIndex) ? m_devices.DeviceNumbers[PollDevIndex] : 0;
}

int LinkEngine::addressedIndex() const
{
    if (m_expectDevice < 0)
        return -1;
    if (m_devices.validIndex(PollDevIndex) && m_devices.DeviceNumbers[PollDevIndex] == m_expectDevice)
        return PollDevIndex;
    return m_devices.indexOfNumber(m_expectDevice);
}

// ---------------------------------------------------------------------------
// Port open and close

void LinkEngine::setCurrentDevice(int number)
{
    const int previous = CurrentDevice != 0 ? CurrentDevice : m_fetchedFor;
    CurrentDevice = number;
    m_fetchedFor = previous;
    if (number == 0)
        return; // none for now (port open): what was fetched still is the last device's
    if (previous != 0 && number != previous) {
        PatternReceived.fill(false);
        NameReceived.fill(false);
        m_store.sprdPD.clearRange(1, 1, m_store.sprdPD.maxCols(), m_store.sprdPD.maxRows());
        m_store.sprdSD.clearRange(1, 1, m_store.sprdSD.maxCols(), m_store.sprdSD.maxRows());
        m_store.sprdTD.clearRange(1, kFirstNameRow, 1, ParameterStore::Texts);
        // Emptied for the new device: nothing of it to cache until its
        // patterns are loaded or fetched whole.
        m_store.patternCellsSaved();
        m_store.setPatternsWhole(false);
        emit shownChanged();
    }
    m_fetchedFor = number;
}

bool LinkEngine::takesRequests() const
{
    // Between the polls; the link check and the read of the user parameters
    // that follows it come first.
    return !m_waiting.isEmpty()
           && (CommStep == StepReadRunParams || CommStep == StepReadCurrentValues
               || (CommStep == StepReadUserParams && !m_initialUserRead));
}

void LinkEngine::takeRequest()
{
    const LinkRequest r = m_waiting.takeFirst();
    UnderWay = r;
    CommStep = r.code;
    ParamIndex = r.index;
    EndIndex = r.endIndex;
    SendData = r.data;
    PatternNo = r.pattern;
    SegmentNo = r.segment;
    PatternSegCount = r.segCount;
    // Posted before any device was current (the port just opened): the one
    // the link check made current.
    RequestDevice = r.device != 0 ? r.device : CurrentDevice;
    RetryCount = 0;
    m_requestUnderWay = true;
    m_acknowledged = false;
}

bool LinkEngine::pollStep(int step)
{
    return step == StepReadRunParams || step == StepReadCurrentValues || step == StepReadUserParams
           || step == StepLinkCheck;
}

void LinkEngine::endUnderWay(RequestOutcome outcome, const QString& why)
{
    if (!m_requestUnderWay)
        return;
    m_requestUnderWay = false;
    // What the controller acknowledged is written, whatever became of the
    // read-back after it (the port closed, the device fell silent).
    if (m_acknowledged && outcome != RequestOutcome::Written)
        outcome = RequestOutcome::Written;
    m_acknowledged = false;
    requestEnded(UnderWay, outcome, outcome == RequestOutcome::Written ? QString() : why);
    // A transfer saves the cache itself when it ends whole; one stopped or
    // cut short leaves the cache as it was (the store holds only part of what
    // it fetched).
    if (stoppable(UnderWay.code))
        m_store.patternCellsSaved();
    else
        savePatternsIfChanged();
}

void LinkEngine::acknowledged()
{
    if (m_requestUnderWay)
        m_acknowledged = true;
}

void LinkEngine::acknowledgedCells(StoreGrid g, int firstCol, int row, const QList<int>& words)
{
    if (!m_requestUnderWay || !storeHolds(UnderWay))
        return;
    const Spread& grid = m_store.grid(g);
    for (qsizetype k = 0; k < words.size(); ++k) {
        const int col = firstCol + int(k);
        if (words[k] < 0 || col < 1 || col > grid.maxCols() || row < 1 || row > grid.maxRows())
            continue;
        m_store.acknowledge(g, col, row, QString::number(words[k]));
    }
    emit shownChanged();
}

void LinkEngine::acknowledgedText(int row, const QString& text)
{
    if (!m_requestUnderWay || !storeHolds(UnderWay) || row < 1 || row > ParameterStore::Texts)
        return;
    m_store.acknowledge(StoreGrid::TD, 1, row, text);
    emit shownChanged();
}

int LinkEngine::wordToSend(StoreGrid g, int col, int row, int posted) const
{
    if (const StoreCell* c = UnderWay.entryFor(g, col, row)) {
        const auto w = StoreWriters::cellWord(c->entry);
        return w ? int(*w) : -1;
    }
    if (storeHolds(UnderWay)) {
        const auto w = StoreWriters::cellWord(m_store.grid(g).text(col, row));
        return w ? int(*w) : -1;
    }
    return posted;
}

void LinkEngine::finish(RequestOutcome outcome, const QString& why)
{
    endUnderWay(outcome, why);
    CommStep = StepReadRunParams;
}

bool LinkEngine::storeHolds(const LinkRequest& r) const { return r.device != 0 && r.device == CurrentDevice; }

void LinkEngine::replyLanded()
{
    // The decoders mark the pattern cells they change for the cache.
    emit shownChanged();
}

void LinkEngine::savePatternsIfChanged()
{
    if (CurrentDevice != 0 && m_store.patternsWhole() && m_store.patternCellsUnsaved())
        emit patternCacheDue();
}

void LinkEngine::showEntries(const LinkRequest& request)
{
    if (request.entries.isEmpty())
        return;
    m_store.addEntries(request.device, request.seq, request.entries);
    emit shownChanged();
}

void LinkEngine::hideEntries(const LinkRequest& request)
{
    if (m_store.removeEntries(request.device, request.seq, request.entries))
        emit shownChanged();
}

void LinkEngine::abandonStep(int step)
{
    if (pollStep(step) || !hasStep(step))
        return;
    CommStep = step;
    runGiveUp(step);
}

void LinkEngine::abandonWaiting(const QString& why)
{
    const int step = CommStep;
    const int poll = PollDevIndex;
    while (!m_waiting.isEmpty()) {
        const LinkRequest r = m_waiting.takeFirst();
        RequestDevice = r.device;
        m_expectDevice = -1; // never sent: says nothing about the device
        abandonStep(r.code);
        requestEnded(r, RequestOutcome::Cancelled, why);
    }
    CommStep = step;
    PollDevIndex = poll;
}

QString LinkEngine::notTaken() const
{
    if (m_portLost)
        return QStringLiteral("통신포트가 끊어져 기기로 보내지 않았습니다.");
    if (!m_port || !m_port->PortOpen())
        return portClosedText();
    return QString();
}

QString LinkEngine::portClosedText() { return QStringLiteral("통신포트가 닫혀 있어 기기로 보내지 않았습니다."); }

void LinkEngine::takeWrites(LinkRequest& request)
{
    const auto it = m_takers.constFind(request.code);
    if (it != m_takers.constEnd() && *it)
        (*it)(*this, request);
}

void LinkEngine::stopPosted()
{
    // Only a transfer or the screen read is stopped; any other request under
    // way goes on to its end.
    if (!stoppable(CommStep))
        return;
    // The request under way is abandoned; polling goes on at the next tick.
    endUnderWay(RequestOutcome::Abandoned);
    endAttempt();
    m_readDelay.stop();
    m_buffer.clear();
    RetryCount = 0;
    CommStep = StepReadRunParams;
    if (m_port && m_port->PortOpen())
        tmrSend.start(m_timings.sendTickMs);
}

QString LinkEngine::refusalText()
{
    return QStringLiteral("통신 요청이 너무 많이 밀려 있어 방금 입력한 내용을 기기로 보내지 못했습니다. "
                          "잠시 후 다시 입력해 주세요.");
}

namespace {
const char* const kUntold = "qz415Untold"; // texts waiting for the window's next box
const char* const kTelling = "qz415Telling"; // its box is shown or about to be

void tellUntold(QPointer<QWidget> w)
{
    QMetaObject::invokeMethod(
        w,
        [w] {
            if (!w)
                return;
            const QStringList texts = w->property(kUntold).toStringList();
            w->setProperty(kUntold, QVariant());
            if (!texts.isEmpty())
                MessageBoxes::warning(w, w->windowTitle(), texts.join(QLatin1Char('\n')));
            if (!w)
                return;
            if (w->property(kUntold).toStringList().isEmpty())
                w->setProperty(kTelling, false);
            else
                tellUntold(w);
        },
        Qt::QueuedConnection);
}
} // namespace

void LinkEngine::tellIn(QWidget* window, const QString& text)
{
    if (!window)
        return;
    QStringList texts = window->property(kUntold).toStringList();
    if (texts.contains(text))
        return; // the same text waits to be told
    texts.append(text);
    window->setProperty(kUntold, texts);
    if (window->property(kTelling).toBool())
        return;
    window->setProperty(kTelling, true);
    tellUntold(window);
}

QString LinkEngine::outcomeText(const LinkRequest& r, RequestOutcome outcome, const QString& why)
{
    const QString what = RequestKinds::what(r);
    QString reason = why;
    if (reason.isEmpty()) {
        switch (outcome) {
        case RequestOutcome::Written:
            break;
        case RequestOutcome::Refused:
            reason = refusalText();
            break;
        case RequestOutcome::Abandoned:
            reason = QStringLiteral("중지되어 기기로 보내지 않았습니다.");
            break;
        case RequestOutcome::GivenUp:
            reason = QStringLiteral("기기가 세 번 모두 응답하지 않아 기기에 쓰지 못했습니다.");
            break;
        case RequestOutcome::Cancelled:
            reason = QStringLiteral("취소되었습니다.");
            break;
        }
    }
    const QString device = r.device > 0 ? QStringLiteral("기기번호 [%1]").arg(r.device) : QStringLiteral("기기 없음");
    return QStringLiteral("%1 %2: %3").arg(device, what, reason);
}

void LinkEngine::requestEnded(const LinkRequest& r, RequestOutcome outcome, const QString& why)
{
    // The entry leaves: windows show the controller's value (an acknowledged
    // frame is in the store already).
    hideEntries(r);
    if (outcome == RequestOutcome::Written) {
        emit requestOutcome(r, outcome, QString());
        return;
    }
    const QString text = outcomeText(r, outcome, why);
    emit requestOutcome(r, outcome, text);
    // A read a window repeats on its own is asked for again: nothing to tell.
    if (!r.background) {
        auto* window = qobject_cast<QWidget*>(r.from.data());
        if (window && window->isVisible()) {
            // A stop the window gave itself is shown there already, and so is
            // the end of a transfer or screen read that was taken: its steps
            // write it into the window's own texts.
            const bool shownThere = outcome == RequestOutcome::Abandoned
                                    || (stoppable(r.code) && outcome != RequestOutcome::Refused);
            if (!shownThere)
                tellIn(window, text);
        } else {
            emit message(text);
        }
    }
    readBackAfter(r);
}

void LinkEngine::readBackAfter(const LinkRequest& r)
{
    if (CurrentDevice == 0 || r.device != CurrentDevice)
        return;
    const RequestKinds::ReadBack kind = RequestKinds::readBack(r);
    if (kind.userParams)
        RefreshRequested = true; // the user parameters are read again, the window redraws
    LinkRequest back = kind.read;
    if (back.code == 0)
        return;
    if (!m_port || !m_port->PortOpen())
        return;
    back.device = r.device;
    back.background = true;
    back.carried = true;
    for (const LinkRequest& w : std::as_const(m_waiting))
        if (w.sameAs(back))
            return;
    // Past the bound too: it reads, and at most one per item waits.
    m_waiting.append(back);
}

bool LinkEngine::sendSetHeld() const
{
    const auto* view = dynamic_cast<const TransferView*>(m_stepView.data());
    return view && view->formName() == RequestSteps::SendForm;
}

void LinkEngine::portOpened()
{
    m_portLost = false;
    m_waiting.clear();
    m_store.clearEntries();
    m_requestUnderWay = false;
    m_nextPollIndex = -1;
    m_initialUserRead = false;
    PatternNo = 0;
    SegmentNo = 0;
    PatternSegCount = 0;
    RetryCount = 0;
    m_buffer.clear();
    endAttempt();
    m_readDelay.stop();
    for (int r = 1; r <= m_store.sprdStatus.maxRows(); ++r)
        m_store.sprdStatus.setBackColor(2, r, QColor(255, 255, 255));
    m_devices.CurrentValuesRead.fill(false);
    setCurrentDevice(0);
    PollDevIndex = 0;
    CommStep = StepLinkCheck;
    tmrSend.start(m_timings.sendTickMs);
}

int LinkEngine::abandonAll(const QString& why)
{
    endAttempt();
    m_readDelay.stop();
    m_buffer.clear();
    // The request under way has its frame on the wire (or already
    // answered): only the waiting ones were not sent, and of those the
    // user's own (not the engine's read-backs or a window's repeated read).
    const int count = int(std::count_if(m_waiting.cbegin(), m_waiting.cend(),
                                        [](const LinkRequest& r) { return !r.background; }));
    m_expectDevice = -1; // the port ended: says nothing about the device
    abandonStep(CommStep);
    endUnderWay(RequestOutcome::Cancelled, why);
    abandonWaiting(why);
    // Whatever the give-ups armed is dropped with the rest.
    tmrSend.stop();
    m_waiting.clear();
    m_nextPollIndex = -1;
    RetryCount = 0;
    CommStep = StepReadRunParams;
    m_notSent = count;
    return count;
}

int LinkEngine::portClosed() { return abandonAll(QStringLiteral("통신포트를 닫아 취소되었습니다.")); }

void LinkEngine::portClosing()
{
    if (!m_attemptActive || !m_port || !m_port->PortOpen())
        return;
    m_readDelay.stop();
    readPort();
}

void LinkEngine::portLost()
{
    m_portLost = true;
    // The requests windows wait for: the one under way, and those posted and
    // not yet taken.
    abandonAll(QStringLiteral("통신포트가 끊어져 취소되었습니다."));
    // No device is linked any more; every window shows it at its next redraw.
    m_devices.DeviceOnline.fill(false);
}

QString LinkEngine::notSentText(int count)
{
    return QStringLiteral("기기로 보내지 못한 요청 %1건이 취소되었습니다.").arg(count);
}

void LinkEngine::deviceListChanged(const QVector<int>& oldNumbers)
{
    Q_UNUSED(oldNumbers);
    const QString why = QStringLiteral("기기 목록이 바뀌어 취소되었습니다.");
    // A waiting request keeps its device; one whose device is gone (or that
    // was posted with no device current) is cancelled.
    const QList<LinkRequest> gone =
        takeWaiting([this](const LinkRequest& r) { return m_devices.indexOfNumber(r.device) < 0; });
    const int step = CommStep;
    for (const LinkRequest& r : std::as_const(gone)) {
        RequestDevice = r.device;
        abandonStep(r.code);
        requestEnded(r, RequestOutcome::Cancelled, why);
    }
    CommStep = step;
    m_nextPollIndex = -1;
    RetryCount = 0;
    if (!m_port || !m_port->PortOpen()) {
        PollDevIndex = 0;
        return;
    }
    // The request under way is not resumed on the new list.
    m_expectDevice = -1;
    if (m_requestUnderWay) {
        abandonStep(CommStep);
        endUnderWay(RequestOutcome::Cancelled, why);
    }
    endAttempt();
    m_readDelay.stop();
    m_buffer.clear();
    m_expectDevice = -1;
    restartLinkCheck();
    tmrSend.start(m_timings.sendTickMs);
}

// ---------------------------------------------------------------------------
// Send tick

void LinkEngine::expectReply(int device, const char* cmd, int n, int waitMs)
{
    m_expectDevice = device;
    m_expectCmd = QByteArray(cmd);
    m_expectLen = m_expectCmd == "WHO" ? -1 : ReplyParser::replyEtxPos(QString::fromLatin1(cmd), n) + 2;
    ReplyWaitMs = waitMs;
    m_parser.setAwaitedHead(QByteArray(1, Frame::STX) + Frame::digits(device, 3) + m_expectCmd);
}

int LinkEngine::attemptLimitMs() const
{
    bool ok = false;
    int baud = BaudText.toInt(&ok);
    if (!ok || baud <= 0)
        baud = 1200;
    const int len = m_expectLen > 0 ? m_expectLen + 2 : 256;
    const qint64 wireMs = qint64(len) * 10 * 1000 / baud;
    return int(qMin<qint64>(qint64(3) * m_timings.replyTimeoutMs + ReplyWaitMs + 2 * wireMs, 24 * 3600 * 1000));
}

void LinkEngine::onSendTick()
{
    if (!m_port || !m_port->PortOpen())
        return;
    tmrSend.stop();
    m_sendLamp = true;
    emit sendLampChanged(true);
    tmrBall_Send.start();

    if (m_nextPollIndex >= 0) {
        PollDevIndex = m_nextPollIndex;
        m_nextPollIndex = -1;
    }
    if (takesRequests())
        takeRequest();
    if (!m_devices.validIndex(PollDevIndex))
        PollDevIndex = 0;

    const auto it = m_steps.constFind(CommStep);
    if (it == m_steps.constEnd() || !it->send) {
        // A code without a frame: nothing went out; back to polling (or the link check).
        endUnderWay(RequestOutcome::Refused, QStringLiteral("보낼 수 없는 요청이라 기기로 보내지 않았습니다."));
        RetryCount = 0;
        if (NextGoodDevIndex(PollDevIndex) < 0)
            restartLinkCheck();
        else
            CommStep = StepReadRunParams;
        tmrSend.start(m_timings.sendTickMs);
        return;
    }
    m_expectDevice = -1;
    tmrRecvErr.setInterval(m_timings.replyTimeoutMs); // the builder starts it
    const quint64 before = m_protocol.framesWritten();
    it->send(*this);
    m_sendRefused = m_protocol.framesWritten() == before;
    if (m_sendRefused) {
        // The frame was refused (a number no frame can carry): the step cannot run.
        RetryCount = kMaxSends - 1;
        m_attemptActive = true;
        attemptFailed();
        return;
    }
    m_attemptActive = true;
    m_silenceDeadline = QDeadlineTimer(m_timings.replyTimeoutMs);
    m_attemptLimit.start(attemptLimitMs());
}

// ---------------------------------------------------------------------------
// Receive event

void LinkEngine::onComm(int event)
{
    if (event != SerialControl::ComEvReceive)
        return;
    m_recvLamp = true;
    emit recvLampChanged(true);
    tmrBall_Recv.start();
    tmrRecvErr.stop();
    if (m_readDelay.isActive())
        return; // the read already waiting takes these bytes too
    if (ReplyWaitMs > 0)
        m_readDelay.start(ReplyWaitMs);
    else
        readPort();
}

void LinkEngine::readPort()
{
    if (!m_port || !m_port->PortOpen())
        return;
    const QByteArray block = m_port->Input();
    if (block.isEmpty()) {
        resumeSilence();
        return;
    }
    m_protocol.TraceReceived(m_buffer.bytes(), block);
    m_buffer.append(block);
    processBuffer();
}

void LinkEngine::restartSilence()
{
    if (!m_attemptActive)
        return;
    m_silenceDeadline = QDeadlineTimer(m_timings.replyTimeoutMs);
    tmrRecvErr.start(m_timings.replyTimeoutMs);
}

void LinkEngine::resumeSilence()
{
    if (!m_attemptActive)
        return;
    // Bytes that cannot be the awaited reply do not hold off the resend.
    tmrRecvErr.start(int(qMax<qint64>(0, m_silenceDeadline.remainingTime())));
}

bool LinkEngine::mayBeAwaited() const
{
    if (!m_attemptActive)
        return false;
    const QByteArray& b = m_buffer.bytes();
    const QByteArray head = QByteArray(1, Frame::STX) + Frame::digits(m_expectDevice, 3) + m_expectCmd + ",OK,";
    for (qsizetype s = b.indexOf(Frame::STX); s >= 0; s = b.indexOf(Frame::STX, s + 1)) {
        bool fits = true;
        for (qsizetype k = 1; k < head.size() && s + k < b.size(); ++k) {
            if (b[s + k] != head[k]) {
                fits = false;
                break;
            }
        }
        if (fits)
            return true;
    }
    return false;
}

bool LinkEngine::acceptable(bool* stillArriving) const
{
    *stillArriving = false;
    if (ReplyCmd.toLatin1() != m_expectCmd)
        return false;
    // A controller answers with its own number: a reply from another one
    // (a late reply on a shared line, two controllers set to one number) is
    // no answer to this request.
    if (m_buffer.mid(2, 3) != Frame::digits(m_expectDevice, 3))
        return false;
    if (m_expectCmd == "WHO") {
        // The model text is searched among the body's raw bytes (positions 12
        // to count - 3): the identity may hold zero bytes before it.
        if (m_buffer.mid(12, m_buffer.count() - 3 - 11).contains("QZ415"))
            return true;
        *stillArriving = true; // the identity text may still be coming
        return false;
    }
    if (m_buffer.count() != m_expectLen)
        return false;
    const auto check = m_replyChecks.constFind(CommStep);
    return check == m_replyChecks.constEnd() || !*check || (*check)(const_cast<LinkEngine&>(*this));
}

LinkEngine::Unknown LinkEngine::unknownReply() const
{
    // A reply head: STX, three address digits, three capitals, ",OK,".
    const QByteArray& b = m_buffer.bytes();
    auto headAt = [&b](qsizetype s) {
        if (s + 11 > b.size() || b[s] != Frame::STX)
            return false;
        for (qsizetype k = 1; k <= 3; ++k)
            if (b[s + k] < '0' || b[s + k] > '9')
                return false;
        for (qsizetype k = 4; k <= 6; ++k)
            if (b[s + k] < 'A' || b[s + k] > 'Z')
                return false;
        return b.mid(s + 7, 4) == ",OK,";
    };
    const qsizetype s = b.indexOf(Frame::STX);
    if (s < 0 || !headAt(s))
        return Unknown::None;
    const QString cmd = QString::fromLatin1(b.mid(s + 4, 3));
    if (m_expectLen > 0 && b.mid(s + 4, 3) == m_expectCmd && b.mid(s + 1, 3) != Frame::digits(m_expectDevice, 3)) {
        // The awaited command from another address: no answer once it has
        // come whole (the parser would pass over its head and leave the rest
        // to the reply time-out).
        const qsizetype end = s + m_expectLen + (m_protocol.UseFrameSum ? 2 : 0);
        for (qsizetype t = b.indexOf(Frame::STX, s + 1); t >= 0 && t < end; t = b.indexOf(Frame::STX, t + 1))
            if (headAt(t))
                return Unknown::None;
        return b.size() >= end ? Unknown::Complete : Unknown::Arriving;
    }
    if (cmd == QLatin1String("WHO") || ReplyParser::replyEtxPos(cmd, 0) != 0)
        return Unknown::None; // a command the parser knows: it finds the reply's end itself
    const qsizetype tail = b.indexOf(QByteArray("\x03\r\n", 3), s + 11);
    // Cut short by the next reply: noise, passed over by the parser.
    for (qsizetype t = b.indexOf(Frame::STX, s + 1); t >= 0 && (tail < 0 || t < tail); t = b.indexOf(Frame::STX, t + 1))
        if (headAt(t))
            return Unknown::None;
    return tail < 0 ? Unknown::Arriving : Unknown::Complete;
}

LinkEngine::Unknown LinkEngine::relabelled() const
{
    if (m_expectLen <= 0)
        return Unknown::None;
    const QByteArray& b = m_buffer.bytes();
    const qsizetype s = b.indexOf(Frame::STX);
    if (s < 0 || b.size() < s + 11)
        return Unknown::None;
    for (qsizetype k = 1; k <= 3; ++k)
        if (b[s + k] < '0' || b[s + k] > '9')
            return Unknown::None;
    const QByteArray cmd = b.mid(s + 4, 3);
    if (cmd == m_expectCmd || b.mid(s + 7, 4) != ",OK,")
        return Unknown::None;
    if (cmd != "WHO" && ReplyParser::replyEtxPos(QString::fromLatin1(cmd), 0) == 0)
        return Unknown::None; // an unknown command: unknownReply() handles it
    const QByteArray tail("\x03\r\n", 3);
    const qsizetype end = s + m_expectLen + (m_protocol.UseFrameSum ? 2 : 0);
    if (b.size() >= end)
        return b.mid(s + m_expectLen - 3, 3) == tail ? Unknown::Complete : Unknown::None;
    // A reply of that command would have ended by now; still arriving, it
    // may be the awaited one under other letters.
    return b.indexOf(tail, s + 11) < 0 ? Unknown::Arriving : Unknown::None;
}

void LinkEngine::processBuffer()
{
    // A whole reply of a command no step awaits (a garbled command letter),
    // of the awaited command from another address, or the awaited reply
    // under another known command's letters is no answer: the frame is sent
    // again at once.
    Unknown disturbed = Unknown::None;
    if (m_attemptActive) {
        disturbed = unknownReply();
        if (disturbed == Unknown::None)
            disturbed = relabelled();
    }
    switch (disturbed) {
    case Unknown::Complete:
        m_buffer.clear();
        attemptFailed();
        return;
    case Unknown::Arriving:
        resumeSilence(); // it holds off no resend
        return;
    case Unknown::None:
        break;
    }
    const int result = m_parser.ParseReply(m_protocol.UseFrameSum);
    if (result == ReplyParser::Incomplete) {
        if (mayBeAwaited())
            restartSilence();
        else
            resumeSilence();
        return;
    }
    if (result != ReplyParser::Complete) {
        m_buffer.clear();
        resumeSilence();
        return;
    }
    ReplyCmd = m_parser.ReplyCmd();
    if (!m_attemptActive) {
        m_buffer.clear(); // nobody waits for it
        return;
    }
    bool stillArriving = false;
    if (!acceptable(&stillArriving)) {
        if (stillArriving) {
            restartSilence();
            return;
        }
        // Another command, address or length than the step awaits: no reply.
        m_buffer.clear();
        attemptFailed();
        return;
    }
    const int i = addressedIndex();
    if (i >= 0)
        m_devices.DeviceOnline[i] = true;
    endAttempt();
    RetryCount = 0;
    const auto it = m_steps.constFind(CommStep);
    if (it != m_steps.constEnd() && it->onReply)
        it->onReply(*this);
    // Every step ends its request itself (finish); one that went back to
    // polling without saying how it ended did not carry it out.
    if (pollStep(CommStep) && m_requestUnderWay)
        endUnderWay(RequestOutcome::GivenUp, QStringLiteral("요청을 끝까지 수행하지 못했습니다."));
    m_buffer.clear();
    tmrSend.start(m_timings.sendTickMs);
}

// ---------------------------------------------------------------------------
// Time-outs

void LinkEngine::endAttempt()
{
    m_attemptActive = false;
    tmrRecvErr.stop();
    m_attemptLimit.stop();
}

void LinkEngine::onRecvErr()
{
    if (!m_attemptActive)
        return;
    if (m_silenceDeadline.remainingTime() > 0) {
        resumeSilence();
        return;
    }
    attemptFailed();
}

void LinkEngine::attemptFailed()
{
    if (!m_attemptActive)
        return;
    endAttempt();
    // What the buffer holds now can never complete: a reply cut short, a WHO
    // reply without the model text, noise.
    m_buffer.clear();
    ++RetryCount;
    if (RetryCount >= kMaxSends) {
        RetryCount = 0;
        giveUp();
    }
    tmrSend.start(m_timings.sendTickMs);
}

void LinkEngine::giveUp()
{
    const int step = CommStep;
    runGiveUp(step);
    if (!pollStep(step))
        endUnderWay(m_sendRefused ? RequestOutcome::Refused : RequestOutcome::GivenUp,
                    m_sendRefused ? QStringLiteral("보낼 수 없는 값이라 기기로 보내지 않았습니다.") : QString());
}

void LinkEngine::runGiveUp(int step)
{
    const auto it = m_steps.constFind(step);
    if (it != m_steps.constEnd() && it->onGiveUp) {
        it->onGiveUp(*this);
        return;
    }
    // A request, read-back or transfer step: the addressed device is not
    // linked, the step is abandoned and polling goes on.
    const int i = addressedIndex();
    if (i >= 0)
        m_devices.DeviceOnline[i] = false;
    resumePolling();
    notifyStepEnded(step, false);
}

void LinkEngine::applyRefreshRule(bool userParamsRead)
{
    if (ParamsWritten || RefreshRequested) {
        if (ActiveRefreshTimer)
            ActiveRefreshTimer->start();
        ParamsWritten = false;
        if (userParamsRead)
            RefreshRequested = false;
    }
}

void LinkEngine::notifyStepEnded(int step, bool completed)
{
    if (auto* view = qobject_cast<LinkStepView*>(m_stepView.data()))
        view->stepEnded(step, completed);
}
