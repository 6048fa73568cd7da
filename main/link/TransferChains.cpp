/*
 * Runs the multi-step transfers between the store and a device. Receive steps 51 to 54 read all
 * user parameters, each text row, each pattern and each of its segments. Send steps 151 to 154
 * write the same blocks from a set of words taken when the request was posted. Each onReply moves
 * the engine's counters (ParamIndex, EndIndex, PatternNo, SegmentNo, PatternSegCount), then stays
 * on its step, sets CommStep to the next one, or ends through finish. When the window's transfer
 * type is not 0, the user and text steps end the chain after their own part. The fetch box reuses
 * steps 52 to 54 only for the rows and patterns that NextMissingNo reports missing.
 */
#include "TransferChains.h"

#include "LeadingNumber.h"
#include "LinkEngine.h"
#include "MessageBoxes.h"
#include "ParameterStore.h"
#include "RequestSteps.h"
#include "StoreWriters.h"
#include "TransferView.h"
#include "mdlQZ415_Common.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {
// Text rows from this one on are pattern names: row 12 is NameReceived[0].
constexpr int kFirstNameRow = 12;
const QString kReceived = QStringLiteral("수신 완료");
const QString kSent = QStringLiteral("송신 완료");
const QString kCommFault = QStringLiteral("통신불량");

bool within(int v, int lo, int hi) { return v >= lo && v <= hi; }
// Marks a pattern only when replyLands holds and its number is 1..Patterns, so a reply that is not
// kept marks nothing.
void markPattern(LinkEngine& e)
{
    if (e.replyLands() && within(e.PatternNo, 1, ParameterStore::Patterns))
        e.PatternReceived[size_t(e.PatternNo - 1)] = true;
}
} // namespace

TransferChains::TransferChains(RequestSteps& steps, LinkEngine& engine) : m_steps(steps), m_engine(engine)
{
    installReceive();
    installSend();
}

// Reads the open window's transfer type (0 means all parts) and remembers it per direction, so a
// chain whose window has closed keeps the last answer seen.
bool TransferChains::allParts(LinkEngine& e, const QString& formName)
{
    bool& all = formName == RequestSteps::SendForm ? m_sendAll : m_recvAll;
    if (TransferView* v = RequestSteps::view(e, formName))
        all = Num::ToInt32(v->transferType()) == 0;
    return all;
}

void TransferChains::receiveButtonsIdle(TransferView* v)
{
    if (!v)
        return;
    // Back to idle: the part and all buttons come on again and Stop goes off.
    for (auto b : {TransferView::Part0, TransferView::Part1, TransferView::Part2, TransferView::All})
        v->setButtonEnabled(b, true);
    v->setButtonEnabled(TransferView::Stop, false);
}

void TransferChains::sendButtonsIdle(TransferView* v) { receiveButtonsIdle(v); }

void TransferChains::saveCache(LinkEngine& e, const QString& formName)
{
    // The cache written is the transfer's own device's, from the store; when another device is current, the
    // store holds that one's data (the transfer's replies were not kept) and no cache is written.
    const int device = e.RequestDevice;
    // The store holds only the current device's data, so a transfer for another device writes no
    // cache.
    if (device != e.CurrentDevice)
        return;
    // The store now holds every pattern of the device: later replies keep its cache.
    e.store().setPatternsWhole(true);
    // A failure is told by the window that showed the transfer's window when there is one: the fetch box
    // closes by itself when it is done.
    QPointer<QWidget> w;
    // w is a QPointer, so if that window closes before the deferred save reports, no box is shown.
    if (auto* view = dynamic_cast<QWidget*>(RequestSteps::view(e, formName)))
        w = view->parentWidget() ? view->parentWidget()->window() : view;
    // Saved once this step is over, so a wait for another program's save in the folder never holds up the link
    // (and no modal box opens inside a step of the engine); told when the save ends.
    mdlQZ415_Common& common = m_steps.common();
    // The device is captured, so a change of current device before the deferred run skips the
    // save.
    QTimer::singleShot(0, &e, [&e, &common, w, device] {
        if (device != e.CurrentDevice)
            return;
        common.SaveLastPData(nullptr, [w](const QString& failure) {
            if (!failure.isEmpty() && w)
                MessageBoxes::warning(w, w->windowTitle(), failure);
        });
    });
}

void TransferChains::endOfReceive(LinkEngine& e)
{
    const bool all = allParts(e, RequestSteps::RecvForm);
    TransferView* v = RequestSteps::view(e, RequestSteps::RecvForm);
    if (v) {
        v->setStatusText(2, kReceived);
        v->setStatusText(3, kReceived);
        receiveButtonsIdle(v);
    }
    saveCache(e, RequestSteps::RecvForm);
    // FileSave comes on only after a receive of all parts.
    if (v && all)
        v->setButtonEnabled(TransferView::FileSave, true);
    e.finish();
}

void TransferChains::endOfFetch(LinkEngine& e)
{
    if (TransferView* v = RequestSteps::view(e, RequestSteps::FetchForm))
        v->setMessage(kReceived);
    saveCache(e, RequestSteps::FetchForm);
    e.finish();
}

void TransferChains::endOfSend(LinkEngine& e)
{
    if (TransferView* v = RequestSteps::view(e, RequestSteps::SendForm)) {
        v->setStatusText(2, kSent);
        v->setStatusText(3, kSent);
        sendButtonsIdle(v);
    }
    e.finish();
}

void TransferChains::fetchNextPattern(LinkEngine& e, int after)
{
    // NextMissingNo searches from after + 1 for the next pattern not yet held; 0 means none is
    // left and the fetch ends. For after 0 the search starts at pattern 1.
    e.PatternNo = m_steps.common().NextMissingNo(QStringLiteral("RPD"), after + 1);
    if (e.PatternNo == 0) {
        endOfFetch(e);
        return;
    }
    // The next run of the engine's step table goes to step 53, with the pattern's segments counted
    // from 1.
    e.SegmentNo = 1;
    e.CommStep = 53;
}

// ---------------------------------------------------------------------------
// Receive and fetch

void TransferChains::installReceive()
{
    using E = LinkEngine;

    // Which window a receive step reports to; empty: neither.
    auto route = [](E& e) -> QString {
        // The active window decides the route, so steps 52 to 54 serve both the receive window and
        // the fetch box.
        if (e.ActiveFormName == RequestSteps::FetchForm)
            return RequestSteps::FetchForm;
        if (e.ActiveFormName == RequestSteps::RecvForm)
            return RequestSteps::RecvForm;
        return {};
    };
    // The stage a failure is shown at.
    auto failed = [this, route](int stage) {
        // Builds the failure handler for one stage: the fetch box shows only a message, while the
        // receive window marks that stage's status column and goes back to idle.
        return [this, route, stage](E& e) {
            if (route(e) == RequestSteps::FetchForm) {
                if (TransferView* v = RequestSteps::view(e, RequestSteps::FetchForm))
                    v->setMessage(kCommFault);
            } else if (TransferView* v = RequestSteps::view(e, RequestSteps::RecvForm)) {
                v->setStatusText(stage, kCommFault);
                receiveButtonsIdle(v);
            }
        };
    };

    auto& steps = m_steps;

    // 51: all user parameters.
    steps.addStep(
        51,
        [](E& e) {
            // Item 0 asks for every user parameter at once, which is why the long wait is used.
            e.expectReply(e.RequestDevice, "RUP", 0, e.timings().longWaitMs);
            e.protocol().SendRUP(e.RequestDevice, 0);
        },
        [](E& e) { return RequestSteps::echo(e, 12) == 0; },
        [this](E& e) {
            // Decoded into the store only when the reply lands; the status and the chain move on
            // either way.
            if (e.replyLands())
                e.decoders().Disp_RUP(e.sprdCommD());
            TransferView* v = RequestSteps::view(e, RequestSteps::RecvForm);
            if (v)
                v->setStatusText(0, kReceived);
            if (allParts(e, RequestSteps::RecvForm)) {
                // All parts: text rows 1..Texts follow in step 52.
                e.ParamIndex = 1;
                e.EndIndex = ParameterStore::Texts;
                e.CommStep = 52;
            } else {
                receiveButtonsIdle(v);
                e.finish();
            }
        },
        failed(0));

    // 52: text row ParamIndex.
    steps.addStep(
        52,
        [](E& e) {
            e.expectReply(e.RequestDevice, "RTD", 0, e.timings().pollWaitMs);
            e.protocol().SendRTD(e.RequestDevice, e.ParamIndex);
        },
        [](E& e) { return RequestSteps::echo(e, 12) == e.ParamIndex; },
        [this, route](E& e) {
            const QString to = route(e);
            if (to.isEmpty()) {
                // The window it reported to is gone.
                e.finish(RequestOutcome::Abandoned);
                return;
            }
            if (e.replyLands()) {
                e.decoders().Disp_RTD(e.sprdCommD(), e.ParamIndex);
                // Only name rows are marked: ParamIndex 12 sets NameReceived[0], and the fetch
                // progress shows it as 1/300.
                if (within(e.ParamIndex, kFirstNameRow, ParameterStore::Texts))
                    e.NameReceived[size_t(e.ParamIndex - kFirstNameRow)] = true;
            }
            if (to == RequestSteps::FetchForm) {
                if (TransferView* v = RequestSteps::view(e, to))
                    v->setMessage(QStringLiteral("패턴명 수신 중 ... [%1/300]").arg(e.ParamIndex - 11));
                // The fetch skips rows already held. It goes to the next missing row after this
                // one, and when that is 0, to the missing patterns from pattern 1.
                e.ParamIndex = m_steps.common().NextMissingNo(QStringLiteral("RTD"), e.ParamIndex + 1);
                if (e.ParamIndex != 0)
                    return;
                e.EndIndex = 0;
                fetchNextPattern(e, 0);
                return;
            }
            TransferView* v = RequestSteps::view(e, to);
            if (v)
                v->setStatusText(1, QStringLiteral("%1/311").arg(e.ParamIndex));
            // The receive window walks every row up to EndIndex; while rows remain, CommStep stays
            // 52 and the step runs again.
            ++e.ParamIndex;
            if (e.ParamIndex <= e.EndIndex)
                return;
            if (v)
                v->setStatusText(1, kReceived);
            if (allParts(e, to)) {
                // EndIndex is cleared before the pattern stage, which counts with PatternNo up to
                // Patterns instead.
                e.EndIndex = 0;
                e.PatternNo = 1;
                e.CommStep = 53;
            } else {
                receiveButtonsIdle(v);
                e.finish();
            }
        },
        failed(1));

    // 53: pattern PatternNo, all items.
    steps.addStep(
        53,
        [](E& e) {
            e.expectReply(e.RequestDevice, "RPD", 0, e.timings().pollWaitMs);
            e.protocol().SendRPD(e.RequestDevice, e.PatternNo, 0);
        },
        [](E& e) {
            // The reply must echo the pattern and item 0, and the word at column 22, its segment
            // count, must be 0..Segments.
            return RequestSteps::echo(e, 12) == e.PatternNo && RequestSteps::echo(e, 17) == 0
                   && within(RequestSteps::word(e, 22), 0, ParameterStore::Segments);
        },
        [this, route](E& e) {
            const QString to = route(e);
            if (to.isEmpty()) {
                // The window it reported to is gone.
                e.finish(RequestOutcome::Abandoned);
                return;
            }
            // A reply that does not land still sets the segment count from the checked word at
            // column 22, so the chain still asks for each of the pattern's segments.
            if (e.replyLands())
                e.decoders().Disp_RPD(e.sprdCommD(), e.PatternNo);
            else
                e.PatternSegCount = RequestSteps::word(e, 22);
            TransferView* v = RequestSteps::view(e, to);
            if (to == RequestSteps::FetchForm) {
                if (v)
                    v->setMessage(QStringLiteral("패턴데이터 수신 중 ... [%1/300]").arg(e.PatternNo));
            } else if (v) {
                v->setStatusText(2, QStringLiteral("%1/300").arg(e.PatternNo));
                v->setStatusText(3, QString());
            }
            // A pattern with segments goes on to step 54; one with none is complete at this point.
            if (e.PatternSegCount > 0) {
                e.SegmentNo = 1;
                e.CommStep = 54;
                return;
            }
            markPattern(e);
            if (to == RequestSteps::FetchForm) {
                fetchNextPattern(e, e.PatternNo);
                return;
            }
            // CommStep is left at 53, so the same step runs for the next pattern until PatternNo
            // passes Patterns.
            ++e.PatternNo;
            if (e.PatternNo > ParameterStore::Patterns)
                endOfReceive(e);
        },
        failed(2));

    // 54: segment SegmentNo of PatternNo, all items.
    steps.addStep(
        54,
        [](E& e) {
            e.expectReply(e.RequestDevice, "RSD", 0, e.timings().pollWaitMs);
            e.protocol().SendRSD(e.RequestDevice, e.PatternNo, e.SegmentNo, 0);
        },
        [](E& e) {
            // Each segment reply must echo pattern, segment and item 0 at columns 12, 17 and 22.
            return RequestSteps::echo(e, 12) == e.PatternNo && RequestSteps::echo(e, 17) == e.SegmentNo
                   && RequestSteps::echo(e, 22) == 0;
        },
        [this, route](E& e) {
            const QString to = route(e);
            if (to.isEmpty()) {
                // The window it reported to is gone.
                e.finish(RequestOutcome::Abandoned);
                return;
            }
            if (e.replyLands())
                e.decoders().Disp_RSD(e.sprdCommD(), e.PatternNo, e.SegmentNo);
            if (to == RequestSteps::RecvForm) {
                if (TransferView* v = RequestSteps::view(e, to))
                    v->setStatusText(3, QStringLiteral("%1/%2").arg(e.SegmentNo).arg(e.PatternSegCount));
            }
            // Segments run 1..PatternSegCount: with a count of 3 this step runs three times before
            // the pattern is marked.
            ++e.SegmentNo;
            if (e.SegmentNo <= e.PatternSegCount)
                return;
            markPattern(e);
            if (to == RequestSteps::FetchForm) {
                fetchNextPattern(e, e.PatternNo);
                return;
            }
            ++e.PatternNo;
            // Back to step 53 for the next pattern with segment 1, or the receive ends after the
            // last pattern.
            if (e.PatternNo <= ParameterStore::Patterns) {
                e.SegmentNo = 1;
                e.CommStep = 53;
            } else {
                endOfReceive(e);
            }
        },
        failed(3));
}

// ---------------------------------------------------------------------------
// Send

ParameterSetWords TransferChains::takeSet(const ParameterStore& store)
{
    // Every word and text is taken at this point, so later edits to the store do not change what
    // the send writes.
    ParameterSetWords set;
    set.user = StoreWriters::columnWords(store.sprdUP, 1, 1, ParameterStore::UserParams);
    set.texts.reserve(ParameterStore::Texts);
    for (int n = 1; n <= ParameterStore::Texts; ++n)
        set.texts.append(store.sprdTD.text(1, n));
    set.patterns.reserve(ParameterStore::Patterns * ParameterStore::PatternItems);
    set.segments.reserve(ParameterStore::Patterns);
    for (int p = 1; p <= ParameterStore::Patterns; ++p) {
        set.patterns += StoreWriters::rowWords(store.sprdPD, p, 1, ParameterStore::PatternItems);
        // Each pattern keeps only as many segments as set.segmentCount(p) gives (none when
        // negative), so segments[p - 1] holds count * SegmentItems words.
        const int count = qMax(0, set.segmentCount(p));
        set.segments.append(StoreWriters::rowWords(store.sprdSD, p, 1, count * ParameterStore::SegmentItems));
    }
    return set;
}

void TransferChains::installSend()
{
    using E = LinkEngine;
    auto failed = [this](int stage) {
        return [this, stage](E& e) {
            if (TransferView* v = RequestSteps::view(e, RequestSteps::SendForm)) {
                // A value the store cannot send is no fault of the line.
                v->setStatusText(stage, m_steps.lastSendRefused() ? QStringLiteral("송신 불가") : kCommFault);
                sendButtonsIdle(v);
            }
        };
    };
    auto& steps = m_steps;
    // The set the send writes: taken from the store when it is posted.
    static const ParameterSetWords none;
    // Without a carried set, an empty one is used: every word read from it is -1, and its writes
    // are refused.
    auto sent = [](E& e) -> const ParameterSetWords& { return e.UnderWay.set ? *e.UnderWay.set : none; };
    // Each acknowledged frame goes into the store (when it holds the device's data).
    for (int code : {151, 152, 153, 154})
        m_engine.setTaker(code, [](E& e, LinkRequest& r) {
            // Every request of steps 151 to 154 gets its set from the store through this taker.
            r.set = std::make_shared<const ParameterSetWords>(takeSet(e.store()));
        });

    // 151: all user parameters.
    steps.addStep(
        151,
        [this, sent](E& e) {
            e.expectReply(e.RequestDevice, "WUP", 0, e.timings().longWaitMs);
            m_steps.writers().SendUPAll(e.RequestDevice, sent(e).user);
        },
        [](E& e) { return RequestSteps::echo(e, 12) == 0; },
        [this, sent](E& e) {
            // Each user parameter's word goes back to column 1, row n of the UP grid through
            // acknowledgedWord.
            for (int n = 1; n <= ParameterStore::UserParams; ++n)
                e.acknowledgedWord(StoreGrid::UP, 1, n, sent(e).user.value(n - 1, -1));
            TransferView* v = RequestSteps::view(e, RequestSteps::SendForm);
            if (v)
                v->setStatusText(0, kSent);
            if (allParts(e, RequestSteps::SendForm)) {
                e.ParamIndex = 1;
                e.EndIndex = ParameterStore::Texts;
                e.CommStep = 152;
            } else {
                sendButtonsIdle(v);
                e.finish();
            }
        },
        failed(0));

    // 152: text row ParamIndex.
    steps.addStep(
        152,
        [this, sent](E& e) {
            // The expected reply carries the row number, where the other send steps expect 0.
            e.expectReply(e.RequestDevice, "WTD", e.ParamIndex, e.timings().longWaitMs);
            m_steps.writers().SendTD(e.RequestDevice, e.ParamIndex, sent(e).texts.value(e.ParamIndex - 1));
        },
        [](E& e) { return RequestSteps::echo(e, 12) == e.ParamIndex; },
        [this, sent](E& e) {
            // The acknowledgement is recorded before the window check, so a text the device
            // accepted is kept even when the chain stops here.
            e.acknowledgedText(e.ParamIndex, sent(e).texts.value(e.ParamIndex - 1));
            if (e.ActiveFormName != RequestSteps::SendForm) {
                // The send window is gone.
                e.finish(RequestOutcome::Abandoned);
                return;
            }
            TransferView* v = RequestSteps::view(e, RequestSteps::SendForm);
            if (v)
                v->setStatusText(1, QStringLiteral("%1/311").arg(e.ParamIndex));
            ++e.ParamIndex;
            if (e.ParamIndex <= e.EndIndex)
                return;
            if (v)
                v->setStatusText(1, kSent);
            if (allParts(e, RequestSteps::SendForm)) {
                e.EndIndex = 0;
                e.PatternNo = 1;
                e.CommStep = 153;
            } else {
                sendButtonsIdle(v);
                e.finish();
            }
        },
        failed(1));

    // 153: pattern PatternNo as posted; its segment count must be 0..100.
    steps.addStep(
        153,
        [this, sent](E& e) {
            // An out-of-range pattern, or a negative segment count for it in the posted set,
            // returns before expectReply, so no frame goes out.
            if (!within(e.PatternNo, 1, ParameterStore::Patterns) || sent(e).segmentCount(e.PatternNo) < 0) {
                m_steps.common().WriteErrLog(StoreWriters::ErrSubscript,
                                             QStringLiteral("Subscript out of range: segment count of pattern %1 "
                                                            "not 0..100, nothing sent")
                                                 .arg(e.PatternNo),
                                             QStringLiteral("SendPDFromGrid"));
                return;
            }
            e.expectReply(e.RequestDevice, "WPD", 0, e.timings().longWaitMs);
            // Pattern p's items start at (p - 1) * PatternItems in the flat list: pattern 2 starts
            // right after the first PatternItems words.
            m_steps.writers().SendPD(e.RequestDevice, e.PatternNo, sent(e).patterns,
                                     (e.PatternNo - 1) * ParameterStore::PatternItems);
        },
        [](E& e) { return RequestSteps::echo(e, 12) == e.PatternNo && RequestSteps::echo(e, 17) == 0; },
        [this, sent](E& e) {
            const ParameterSetWords& set = sent(e);
            e.acknowledgedCells(StoreGrid::PD, 1, e.PatternNo,
                                set.patterns.mid((e.PatternNo - 1) * ParameterStore::PatternItems,
                                                 ParameterStore::PatternItems));
            TransferView* v = RequestSteps::view(e, RequestSteps::SendForm);
            if (v) {
                v->setStatusText(2, QStringLiteral("%1/300").arg(e.PatternNo));
                v->setStatusText(3, QString());
            }
            // The segments to send come from the posted set, not from the device; a negative count
            // sends none.
            e.PatternSegCount = qMax(0, set.segmentCount(e.PatternNo));
            if (e.PatternSegCount > 0) {
                e.SegmentNo = 1;
                e.CommStep = 154;
                return;
            }
            ++e.PatternNo;
            if (e.PatternNo > ParameterStore::Patterns)
                endOfSend(e);
        },
        failed(2));

    // 154: segment SegmentNo of PatternNo as posted.
    steps.addStep(
        154,
        [this, sent](E& e) {
            e.expectReply(e.RequestDevice, "WSD", 0, e.timings().longWaitMs);
            // segments[p - 1] holds only this pattern's segments, so the offset within it is
            // (SegmentNo - 1) * SegmentItems.
            m_steps.writers().SendSD(e.RequestDevice, e.PatternNo, e.SegmentNo,
                                     sent(e).segments.value(e.PatternNo - 1),
                                     (e.SegmentNo - 1) * ParameterStore::SegmentItems);
        },
        [](E& e) {
            return RequestSteps::echo(e, 12) == e.PatternNo && RequestSteps::echo(e, 17) == e.SegmentNo
                   && RequestSteps::echo(e, 22) == 0;
        },
        [this, sent](E& e) {
            // first matches the offset the send used, so the acknowledged words land in the store
            // columns they were read from.
            const int first = (e.SegmentNo - 1) * ParameterStore::SegmentItems;
            e.acknowledgedCells(StoreGrid::SD, first + 1, e.PatternNo,
                                sent(e).segments.value(e.PatternNo - 1).mid(first, ParameterStore::SegmentItems));
            if (TransferView* v = RequestSteps::view(e, RequestSteps::SendForm))
                v->setStatusText(3, QStringLiteral("%1/%2").arg(e.SegmentNo).arg(e.PatternSegCount));
            ++e.SegmentNo;
            if (e.SegmentNo <= e.PatternSegCount)
                return;
            // After the pattern's last segment the send goes to the next pattern at step 153, or
            // it ends after the last pattern.
            ++e.PatternNo;
            if (e.PatternNo <= ParameterStore::Patterns) {
                e.SegmentNo = 1;
                e.CommStep = 153;
            } else {
                endOfSend(e);
            }
        },
        failed(3));
}
