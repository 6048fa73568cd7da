#include "RequestSteps.h"

#include "DeviceList.h"
#include "ErrLog.h"
#include "LinkEngine.h"
#include "ParameterStore.h"
#include "TransferChains.h"
#include "TransferView.h"
#include "mdlQZ415_Common.h"

#include <QDir>
#include <QPointer>
#include <QTimer>

const QString RequestSteps::ScreenForm = QStringLiteral("frmQZ415Online_Screen");
const QString RequestSteps::DateTimeForm = QStringLiteral("frmQZ415Online_DateTime");
const QString RequestSteps::RecvForm = QStringLiteral("frmQZ415_P_Recv");
const QString RequestSteps::SendForm = QStringLiteral("frmQZ415_P_Send");
const QString RequestSteps::FetchForm = QStringLiteral("frmQZ415_PTN_Recv");

namespace {
constexpr int kPoll = LinkEngine::StepReadRunParams;
const QString kCommFault = QStringLiteral("통신불량");

QByteArray sendData(const LinkEngine& e)
{
    QByteArray data;
    data.append(char(e.SendData[0]));
    data.append(char(e.SendData[1]));
    return data;
}
int sendWord(const LinkEngine& e) { return e.SendData[0] * 256 + e.SendData[1]; }
bool within(int v, int lo, int hi) { return v >= lo && v <= hi; }
// Word i of what the request under way carries; -1 when it holds none.
int postedWord(const LinkEngine& e, int i) { return e.UnderWay.words.value(i, -1); }
// Words of segments first..last of a pattern in the store, one segment after the other.
QList<int> segmentWords(const ParameterStore& store, int pattern, int first, int last)
{
    QList<int> out;
    if (!within(pattern, 1, ParameterStore::Patterns))
        return out;
    first = qMax(first, 1);
    last = qMin(last, ParameterStore::Segments);
    for (int s = first; s <= last; ++s)
        out += StoreWriters::rowWords(store.sprdSD, pattern, (s - 1) * ParameterStore::SegmentItems + 1,
                                      ParameterStore::SegmentItems);
    return out;
}
QList<int> patternWords(const ParameterStore& store, int pattern)
{
    if (!within(pattern, 1, ParameterStore::Patterns))
        return {};
    return StoreWriters::rowWords(store.sprdPD, pattern, 1, ParameterStore::PatternItems);
}
// `words` (the controller's, cells firstCol.. of a store row) with the
// request's own entries over them: what a write posted without its words carries.
QList<int> givenWords(const LinkRequest& r, StoreGrid g, int row, int firstCol, QList<int> words)
{
    for (qsizetype k = 0; k < words.size(); ++k)
        if (const StoreCell* c = r.entryFor(g, firstCol + int(k), row)) {
            const auto w = StoreWriters::cellWord(c->entry);
            words[k] = w ? int(*w) : -1;
        }
    return words;
}
// The words a frame of the request under way sends for cells firstCol ..
// firstCol + count - 1 of a store row, whose posted words start at `posted`
// in what the request carries (LinkEngine::wordToSend).
QList<int> wordsToSend(const LinkEngine& e, StoreGrid g, int row, int firstCol, int count, int posted)
{
    QList<int> out;
    out.reserve(count);
    for (int k = 0; k < count; ++k)
        out.append(e.wordToSend(g, firstCol + k, row, postedWord(e, posted + k)));
    return out;
}
// The words of segment s of the request under way (segments of its pattern
// are carried from segment `firstCarried` on, after `skip` other words).
QList<int> segmentToSend(const LinkEngine& e, int s, int firstCarried, int skip)
{
    const int first = (s - 1) * ParameterStore::SegmentItems + 1;
    return wordsToSend(e, StoreGrid::SD, e.PatternNo, first, ParameterStore::SegmentItems,
                       skip + (s - firstCarried) * ParameterStore::SegmentItems);
}
QList<int> patternToSend(const LinkEngine& e)
{
    return wordsToSend(e, StoreGrid::PD, e.PatternNo, 1, ParameterStore::PatternItems, 0);
}
// The screen window after a read ended: a new read or closing it is allowed again.
void screenIdle(TransferView* v)
{
    v->setButtonEnabled(TransferView::Read, true);
    v->setButtonEnabled(TransferView::Close, true);
    v->setButtonEnabled(TransferView::Stop, false);
}
// The segments a count write (203) makes the controller count that the
// program has not read since: from the count the store knew before the
// entry to the first segment the request writes. {0, 0} when none.
std::pair<int, int> unreadSegments(const LinkEngine& e)
{
    const LinkRequest& r = e.UnderWay;
    const int count = r.data[0] * 256 + r.data[1];
    const int known = r.knownSegCount;
    const int first = within(known, 0, ParameterStore::Segments) ? known + 1 : 1;
    const int last = qMin(r.segment - 1, count);
    if (first <= last)
        return {first, last};
    return {0, 0};
}
// Rows first..last of a one-column grid, within 1..maxRow.
QList<int> rowRange(const Spread& grid, int first, int last, int maxRow)
{
    if (first < 1 || last > maxRow || last < first)
        return {};
    return StoreWriters::columnWords(grid, 1, first, last - first + 1);
}
} // namespace

RequestSteps* RequestSteps::install(LinkEngine& engine, mdlQZ415_Common& common)
{
    return new RequestSteps(engine, common);
}

RequestSteps::RequestSteps(LinkEngine& engine, mdlQZ415_Common& common)
    : QObject(&engine), m_engine(engine), m_common(common), m_writers(engine.store(), engine.protocol(), common)
{
    installSingleSteps();
    m_chains = std::make_unique<TransferChains>(*this, engine);
    // The pattern cache follows the store: saved from it for the device
    // whose data it holds, once the step is over (a wait for another
    // program's save in the folder never holds up the link); a failure is
    // told in the status bar. Another device chosen meanwhile saves nothing:
    // the store no longer holds this one's data.
    connect(&engine, &LinkEngine::patternCacheDue, this, [this] {
        const int device = m_engine.CurrentDevice;
        QTimer::singleShot(0, this, [this, device] {
            if (device == 0 || device != m_engine.CurrentDevice)
                return;
            const QPointer<LinkEngine> engine(&m_engine);
            m_common.SaveLastPData(nullptr, [engine](const QString& failure) {
                if (!failure.isEmpty() && engine)
                    emit engine->message(failure);
            });
        });
    });
}

RequestSteps::~RequestSteps() = default;

int RequestSteps::echo(LinkEngine& e, int col)
{
    int v = 0;
    for (int i = 0; i < 4; ++i) {
        const int c = e.sprdCommD().at(col + i);
        if (c < '0' || c > '9')
            return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

int RequestSteps::word(LinkEngine& e, int col) { return e.sprdCommD().at(col) * 256 + e.sprdCommD().at(col + 1); }

void RequestSteps::saveScreen(const QByteArray& picture)
{
    const QString folder = m_common.programFolder();
    const QString path = m_common.screenBmpPath();
    // Told when this save ends: after the saves asked before it, also while the folder is held.
    const QPointer<RequestSteps> alive(this);
    m_common.SaveScreenBmp(picture, path, nullptr, [alive, folder, path](bool written, const QString& reason) {
        if (!written)
            ErrLog::writeFileFailure(folder, path, reason, QStringLiteral("SaveScreenBmp"));
        if (!alive)
            return;
        if (TransferView* v = view(alive->m_engine, ScreenForm)) {
            screenIdle(v);
            if (written)
                v->showPicture(path);
            v->setButtonEnabled(TransferView::Save, written);
            v->setMessage(written ? QStringLiteral("수신 완료")
                                  : QStringLiteral("파일 저장 실패: %1 (%2)").arg(QDir::toNativeSeparators(path), reason));
        }
    });
}

TransferView* RequestSteps::view(LinkEngine& e, const QString& formName)
{
    auto* v = dynamic_cast<TransferView*>(e.stepView());
    return v && v->formName() == formName ? v : nullptr;
}

void RequestSteps::addStep(int code, Handler send, Check check, Handler onReply, Handler failed)
{
    m_engine.setStep(code, {
        [this, send](LinkEngine& e) {
            const quint64 before = e.protocol().framesWritten();
            send(e);
            m_refused = e.protocol().framesWritten() == before;
        },
        onReply,
        [this, failed](LinkEngine& e) { giveUp(e, failed); },
    });
    m_engine.setReplyCheck(code, check);
}

void RequestSteps::giveUp(LinkEngine& e, const Handler& failed)
{
    const int step = e.CommStep;
    // A refused write says nothing about the device; silence does.
    if (!m_refused) {
        const int i = e.addressedIndex();
        if (i >= 0)
            e.devices().DeviceOnline[i] = false;
    }
    e.resumePolling();
    if (failed)
        failed(e);
    m_refused = false;
    e.notifyStepEnded(step, false);
}

void RequestSteps::refuse(const QString& what)
{
    m_common.WriteErrLog(StoreWriters::ErrSubscript, QStringLiteral("Subscript out of range: ") + what,
                         QStringLiteral("tmrSend_Timer"));
}

void RequestSteps::installSingleSteps()
{
    LinkEngine& eng = m_engine;
    const int R = eng.timings().pollWaitMs;
    const int W = eng.timings().longWaitMs;

    // 4: names ParamIndex .. EndIndex, at least the first.
    addStep(
        4,
        [R](LinkEngine& e) {
            e.expectReply(e.RequestDevice, "RTD", 0, R);
            e.protocol().SendRTD(e.RequestDevice, e.ParamIndex);
        },
        [](LinkEngine& e) { return echo(e, 12) == e.ParamIndex; },
        [](LinkEngine& e) {
            // The store holds the current device's names: one read for a
            // device that stopped being current meanwhile is not kept.
            if (e.replyLands()) {
                e.decoders().Disp_RTD(e.sprdCommD(), e.ParamIndex);
                e.replyLanded();
            }
            ++e.ParamIndex;
            if (e.ParamIndex <= e.EndIndex)
                return;
            e.EndIndex = 0;
            // A refresh asked for waits for the read of the user parameters.
            if (e.ActiveRefreshTimer)
                e.ActiveRefreshTimer->start();
            e.ParamsWritten = false;
            e.finish();
        });

    // 11: the current screen. The step ends with the reply; the picture is
    // written as DispScr.BMP and shown afterwards (saveScreen).
    addStep(
        11,
        [](LinkEngine& e) {
            e.expectReply(e.RequestDevice, "RCS", 0, 0);
            e.protocol().SendRCS(e.RequestDevice);
        },
        {},
        [this](LinkEngine& e) {
            const QByteArray picture = e.sprdCommD().mid(12, e.sprdCommD().count() - 14);
            QTimer::singleShot(0, this, [this, picture] { saveScreen(picture); });
            const int good = e.NextGoodDevIndex(0);
            if (good >= 0)
                e.PollDevIndex = good;
            e.finish();
        },
        [](LinkEngine& e) {
            if (TransferView* v = view(e, ScreenForm)) {
                screenIdle(v);
                v->setButtonEnabled(TransferView::Save, false);
                v->setMessage(kCommFault);
            }
        });

    // 101: a run parameter of the current device; items 12 and 13 are
    // written again to items 10 and 11. Its reply is read after the short
    // wait, unlike the other writes.
    addStep(
        101,
        [this, R](LinkEngine& e) {
            if (!within(e.ParamIndex, 1, ParameterStore::RunParams))
                return refuse(QStringLiteral("run parameter number"));
            e.expectReply(e.RequestDevice, "WRP", e.ParamIndex, R);
            e.protocol().SendWRP(e.RequestDevice, e.ParamIndex, sendData(e));
        },
        [](LinkEngine& e) { return echo(e, 12) == e.ParamIndex; },
        [](LinkEngine& e) {
            if (e.ParamIndex == 12)
                e.ParamIndex = 10;
            else if (e.ParamIndex == 13)
                e.ParamIndex = 11;
            else {
                e.ParamsWritten = true;
                e.acknowledged();
                e.finish();
            }
        });

    // 102: one user parameter with the posted word (the echo is not compared).
    addStep(
        102,
        [this, W](LinkEngine& e) {
            if (!within(e.ParamIndex, 1, ParameterStore::UserParams))
                return refuse(QStringLiteral("user parameter number"));
            e.expectReply(e.RequestDevice, "WUP", e.ParamIndex, W);
            e.protocol().SendWUP(e.RequestDevice, e.ParamIndex, sendData(e));
        },
        {},
        [](LinkEngine& e) {
            e.acknowledgedWord(StoreGrid::UP, 1, e.ParamIndex, sendWord(e));
            e.ParamsWritten = true;
            e.acknowledged();
            e.finish();
        });

    // 103: one text as posted, then read back as step 4.
    addStep(
        103,
        [this, W](LinkEngine& e) {
            e.expectReply(e.RequestDevice, "WTD", e.ParamIndex, W);
            m_writers.SendTD(e.RequestDevice, e.ParamIndex, e.UnderWay.text);
        },
        [](LinkEngine& e) { return echo(e, 12) == e.ParamIndex; },
        [](LinkEngine& e) {
            e.acknowledgedText(e.ParamIndex, e.UnderWay.text);
            e.ParamsWritten = true;
            e.acknowledged();
            e.CommStep = 4;
        });

    // 104: clock or reserved start, rows ParamIndex .. EndIndex of sprdUP_DT
    // as posted.
    eng.setTaker(104, [](LinkEngine& e, LinkRequest& r) {
        r.words = rowRange(e.store().sprdUP_DT, r.index, r.endIndex, ParameterStore::UserParams);
    });
    addStep(
        104,
        [this, W](LinkEngine& e) {
            e.expectReply(e.RequestDevice, "WUP", e.ParamIndex, W);
            m_writers.SendUP(e.RequestDevice, e.ParamIndex, postedWord(e, e.ParamIndex - e.UnderWay.index),
                             "sprdUP_DT", "SendUPDTFromGrid");
        },
        [](LinkEngine& e) {
            if (echo(e, 12) == e.ParamIndex)
                return true;
            if (TransferView* v = view(e, DateTimeForm))
                v->setMessage(kCommFault);
            return false;
        },
        [](LinkEngine& e) {
            e.acknowledgedWord(StoreGrid::UP, 1, e.ParamIndex, postedWord(e, e.ParamIndex - e.UnderWay.index));
            ++e.ParamIndex;
            if (e.ParamIndex <= e.EndIndex)
                return;
            if (TransferView* v = view(e, DateTimeForm))
                v->setMessage(e.EndIndex == 17 ? QStringLiteral("현재일시 설정 완료")
                                                      : QStringLiteral("예약일시 설정 완료"));
            e.ParamsWritten = true;
            e.acknowledged();
            e.finish();
        },
        [](LinkEngine& e) {
            if (TransferView* v = view(e, DateTimeForm))
                v->setMessage(kCommFault);
        });

    // 150: user parameters ParamIndex .. EndIndex, one frame each: the
    // user's entries, the others as the controller holds them when sent.
    eng.setTaker(150, [](LinkEngine& e, LinkRequest& r) {
        r.words = rowRange(e.store().sprdUP, r.index, r.endIndex, ParameterStore::UserParams);
        for (qsizetype k = 0; k < r.words.size(); ++k)
            if (const StoreCell* c = r.entryFor(StoreGrid::UP, 1, r.index + int(k))) {
                const auto w = StoreWriters::cellWord(c->entry);
                r.words[k] = w ? int(*w) : -1;
            }
    });
    addStep(
        150,
        [this, W](LinkEngine& e) {
            if (e.ParamIndex == 0)
                return refuse(QStringLiteral("user parameter number"));
            e.expectReply(e.RequestDevice, "WUP", e.ParamIndex, W);
            const int w = e.wordToSend(StoreGrid::UP, 1, e.ParamIndex, postedWord(e, e.ParamIndex - e.UnderWay.index));
            e.SendData = {quint8(qMax(w, 0) >> 8), quint8(qMax(w, 0) & 0xFF)};
            m_writers.SendUP(e.RequestDevice, e.ParamIndex, w, "sprdUP", "SendUPFromGrid");
        },
        [](LinkEngine& e) { return echo(e, 12) == e.ParamIndex; },
        [](LinkEngine& e) {
            e.acknowledgedWord(StoreGrid::UP, 1, e.ParamIndex, sendWord(e));
            ++e.ParamIndex;
            if (e.ParamIndex <= e.EndIndex)
                return;
            e.ParamIndex = 0;
            e.EndIndex = 0;
            e.acknowledged();
            e.finish();
        });

    // 201: one pattern item with the posted word, then read back (91).
    auto wpdEcho = [](LinkEngine& e, int item) { return echo(e, 12) == e.PatternNo && echo(e, 17) == item; };
    addStep(
        201,
        [this, W](LinkEngine& e) {
            if (!within(e.ParamIndex, 1, ParameterStore::PatternItems))
                return refuse(QStringLiteral("pattern item number"));
            e.expectReply(e.RequestDevice, "WPD", e.ParamIndex, W);
            e.protocol().SendWPD(e.RequestDevice, e.PatternNo, e.ParamIndex, sendData(e));
        },
        [wpdEcho](LinkEngine& e) { return wpdEcho(e, e.ParamIndex); },
        [](LinkEngine& e) {
            e.ParamIndex = echo(e, 17);
            e.acknowledgedWord(StoreGrid::PD, e.ParamIndex, e.PatternNo, sendWord(e));
            e.ParamsWritten = true;
            e.acknowledged();
            e.CommStep = 91;
        });
    addStep(
        91,
        [R](LinkEngine& e) {
            e.expectReply(e.RequestDevice, "RPD", e.ParamIndex, R);
            e.protocol().SendRPD(e.RequestDevice, e.PatternNo, e.ParamIndex);
        },
        [wpdEcho](LinkEngine& e) { return wpdEcho(e, e.ParamIndex); },
        [](LinkEngine& e) {
            if (e.replyLands()) {
                e.decoders().Disp_RPD_Reg(e.sprdCommD(), e.PatternNo, echo(e, 17));
                e.replyLanded();
            }
            e.applyRefreshRule();
            e.finish();
        });

    // 202: segment items ParamIndex .. EndIndex: the user's entries, the
    // others as the controller holds them when their frame is sent; the last
    // read back (92).
    eng.setTaker(202, [](LinkEngine& e, LinkRequest& r) {
        // Posted with its first word in `data` and no entries (the windows
        // always give their entries): that word is the one to write.
        if (r.entries.isEmpty())
            r.give(StoreGrid::SD, (r.segment - 1) * ParameterStore::SegmentItems + r.index, r.pattern,
                   QString::number(r.data[0] * 256 + r.data[1]));
        if (within(r.pattern, 1, ParameterStore::Patterns) && within(r.segment, 1, ParameterStore::Segments)
            && within(r.index, 1, ParameterStore::SegmentItems)) {
            const int last = qBound(r.index, r.endIndex, ParameterStore::SegmentItems);
            r.words = givenWords(r, StoreGrid::SD, r.pattern, (r.segment - 1) * ParameterStore::SegmentItems + r.index,
                                 StoreWriters::rowWords(e.store().sprdSD, r.pattern,
                                                        (r.segment - 1) * ParameterStore::SegmentItems + r.index,
                                                        last - r.index + 1));
        }
    });
    auto wsdEcho = [](LinkEngine& e, int segment, int item) {
        return echo(e, 12) == e.PatternNo && echo(e, 17) == segment && echo(e, 22) == item;
    };
    addStep(
        202,
        [this, W](LinkEngine& e) {
            if (!within(e.ParamIndex, 1, ParameterStore::SegmentItems))
                return refuse(QStringLiteral("segment item number"));
            const int col = (e.SegmentNo - 1) * ParameterStore::SegmentItems + e.ParamIndex;
            const int v = e.wordToSend(StoreGrid::SD, col, e.PatternNo, postedWord(e, e.ParamIndex - e.UnderWay.index));
            if (v < 0) {
                // Never wrapped into a word: the rest of the range is not written.
                m_common.WriteErrLog(StoreWriters::ErrOverflow,
                                     QStringLiteral("Overflow: sprdSD (%1, %2) holds no word 0..65535, nothing sent")
                                         .arg(col)
                                         .arg(e.PatternNo),
                                     QStringLiteral("MSComm1_OnComm"));
                return;
            }
            e.SendData = {quint8(v >> 8), quint8(v & 0xFF)};
            e.expectReply(e.RequestDevice, "WSD", e.ParamIndex, W);
            e.protocol().SendWSD(e.RequestDevice, e.PatternNo, e.SegmentNo, e.ParamIndex, sendData(e));
        },
        [wsdEcho](LinkEngine& e) { return wsdEcho(e, e.SegmentNo, e.ParamIndex); },
        [](LinkEngine& e) {
            // Each item goes into the store as it is acknowledged.
            e.acknowledgedWord(StoreGrid::SD, (e.SegmentNo - 1) * ParameterStore::SegmentItems + e.ParamIndex,
                               e.PatternNo, sendWord(e));
            ++e.ParamIndex;
            if (e.ParamIndex > e.EndIndex) {
                e.ParamIndex = e.EndIndex;
                e.ParamsWritten = true;
                e.acknowledged();
                e.CommStep = 92;
            }
        },
        [this](LinkEngine& e) {
            // An item that holds no word stops the range partway: not written,
            // and the pattern is read back.
            if (m_refused && e.ParamIndex > e.UnderWay.index)
                e.finish(RequestOutcome::Refused, QStringLiteral("보낼 수 없는 값이 있어 끝까지 쓰지 못했습니다."));
        });
    addStep(
        92,
        [R](LinkEngine& e) {
            e.expectReply(e.RequestDevice, "RSD", e.ParamIndex, R);
            e.protocol().SendRSD(e.RequestDevice, e.PatternNo, e.SegmentNo, e.ParamIndex);
        },
        [wsdEcho](LinkEngine& e) { return wsdEcho(e, e.SegmentNo, e.ParamIndex); },
        [](LinkEngine& e) {
            if (e.replyLands()) {
                e.decoders().Disp_RSD_Reg(e.sprdCommD(), e.PatternNo, e.SegmentNo, echo(e, 22));
                e.replyLanded();
            }
            e.applyRefreshRule();
            e.finish();
        });

    // 203: a new segment count (item 1), then segments SegmentNo ..
    // PatternSegCount as posted (204), then item 1 and the last segment read
    // back (93, 94); a count of 0 reads back no segment.
    eng.setTaker(203, [](LinkEngine& e, LinkRequest& r) {
        const int first = qMax(1, r.segment);
        r.words = givenWords(r, StoreGrid::SD, r.pattern, (first - 1) * ParameterStore::SegmentItems + 1,
                             segmentWords(e.store(), r.pattern, first, r.segCount));
        if (within(r.pattern, 1, ParameterStore::Patterns))
            if (const auto known = StoreWriters::cellWord(e.store().sprdPD.text(1, r.pattern)))
                r.knownSegCount = *known;
    });
    addStep(
        203,
        [this, W](LinkEngine& e) {
            if (!within(e.ParamIndex, 1, ParameterStore::PatternItems))
                return refuse(QStringLiteral("pattern item number"));
            if (!within(e.PatternSegCount, 0, ParameterStore::Segments)
                || (e.ParamIndex == 1 && !within(sendWord(e), 0, ParameterStore::Segments)))
                return refuse(QStringLiteral("segment count"));
            e.expectReply(e.RequestDevice, "WPD", e.ParamIndex, W);
            e.protocol().SendWPD(e.RequestDevice, e.PatternNo, e.ParamIndex, sendData(e));
        },
        [wpdEcho](LinkEngine& e) { return wpdEcho(e, e.ParamIndex); },
        [](LinkEngine& e) {
            e.acknowledgedWord(StoreGrid::PD, e.ParamIndex, e.PatternNo, sendWord(e));
            if (e.PatternSegCount < e.SegmentNo) {
                e.ParamsWritten = true;
                e.acknowledged();
                e.SegmentNo = e.PatternSegCount;
                e.CommStep = 93;
            } else {
                e.CommStep = 204;
            }
        });
    addStep(
        204,
        [this, W](LinkEngine& e) {
            e.expectReply(e.RequestDevice, "WSD", 0, W);
            m_writers.SendSD(e.RequestDevice, e.PatternNo, e.SegmentNo,
                             segmentToSend(e, e.SegmentNo, qMax(1, e.UnderWay.segment), 0), 0);
        },
        [wsdEcho](LinkEngine& e) { return wsdEcho(e, e.SegmentNo, 0); },
        [](LinkEngine& e) {
            e.acknowledgedCells(StoreGrid::SD, (e.SegmentNo - 1) * ParameterStore::SegmentItems + 1, e.PatternNo,
                                segmentToSend(e, e.SegmentNo, qMax(1, e.UnderWay.segment), 0));
            ++e.SegmentNo;
            if (e.SegmentNo <= e.PatternSegCount)
                return;
            e.ParamsWritten = true;
            e.acknowledged();
            e.SegmentNo = e.PatternSegCount;
            e.CommStep = 93;
        });
    addStep(
        93,
        [R](LinkEngine& e) {
            e.expectReply(e.RequestDevice, "RPD", 1, R);
            e.protocol().SendRPD(e.RequestDevice, e.PatternNo, 1);
        },
        [wpdEcho](LinkEngine& e) { return wpdEcho(e, 1) && within(word(e, 22), 0, ParameterStore::Segments); },
        [](LinkEngine& e) {
            if (!e.replyLands()) {
                // Written on its device; the store holds another's patterns.
                e.finish();
                return;
            }
            e.decoders().Disp_RPD_Reg(e.sprdCommD(), e.PatternNo, 1);
            e.replyLanded();
            // Segments the controller now counts and the program never read
            // since come first, then the last one written.
            if (const int first = unreadSegments(e).first) {
                e.SegmentNo = first;
                e.CommStep = 94;
                return;
            }
            if (e.SegmentNo >= 1) {
                e.CommStep = 94;
                return;
            }
            // No segment left: there is no segment 0 to read back.
            e.applyRefreshRule();
            e.finish();
        });
    addStep(
        94,
        [R](LinkEngine& e) {
            e.expectReply(e.RequestDevice, "RSD", 0, R);
            e.protocol().SendRSD(e.RequestDevice, e.PatternNo, e.SegmentNo, 0);
        },
        [wsdEcho](LinkEngine& e) { return wsdEcho(e, e.SegmentNo, 0); },
        [](LinkEngine& e) {
            if (e.replyLands()) {
                e.decoders().Disp_RSD(e.sprdCommD(), e.PatternNo, e.SegmentNo);
                e.replyLanded();
            }
            const auto [first, last] = unreadSegments(e);
            if (first && e.SegmentNo >= first && e.SegmentNo < last) {
                ++e.SegmentNo;
                return;
            }
            if (first && e.SegmentNo == last && e.PatternSegCount > last) {
                e.SegmentNo = e.PatternSegCount;
                return;
            }
            e.applyRefreshRule();
            e.finish();
        });

    // 205: a whole pattern as posted (pattern reset).
    eng.setTaker(205, [](LinkEngine& e, LinkRequest& r) {
        r.words = givenWords(r, StoreGrid::PD, r.pattern, 1, patternWords(e.store(), r.pattern));
    });
    addStep(
        205,
        [this, W](LinkEngine& e) {
            e.expectReply(e.RequestDevice, "WPD", 0, W);
            m_writers.SendPD(e.RequestDevice, e.PatternNo, patternToSend(e), 0);
        },
        [wpdEcho](LinkEngine& e) { return wpdEcho(e, 0); },
        [](LinkEngine& e) {
            e.acknowledgedCells(StoreGrid::PD, 1, e.PatternNo, patternToSend(e));
            e.ParamsWritten = true;
            e.acknowledged();
            e.finish();
        });

    // 211, 212: a copied pattern and its segments 1 .. PatternSegCount as
    // posted (the pattern's words, then a segment's words each); 61, 62: the whole
    // pattern read back (segment 1 at least), into the store when it holds
    // that device's patterns.
    eng.setTaker(211, [](LinkEngine& e, LinkRequest& r) {
        r.words = givenWords(r, StoreGrid::PD, r.pattern, 1, patternWords(e.store(), r.pattern))
                  + givenWords(r, StoreGrid::SD, r.pattern, 1, segmentWords(e.store(), r.pattern, 1, r.segCount));
    });
    addStep(
        211,
        [this, W](LinkEngine& e) {
            if (!within(e.PatternSegCount, 0, ParameterStore::Segments))
                return refuse(QStringLiteral("segment count"));
            e.expectReply(e.RequestDevice, "WPD", 0, W);
            m_writers.SendPD(e.RequestDevice, e.PatternNo, patternToSend(e), 0);
        },
        [wpdEcho](LinkEngine& e) { return wpdEcho(e, 0); },
        [](LinkEngine& e) {
            e.acknowledgedCells(StoreGrid::PD, 1, e.PatternNo, patternToSend(e));
            if (e.PatternSegCount < 1) {
                e.acknowledged();
                e.CommStep = 61;
            } else {
                e.SegmentNo = 1;
                e.CommStep = 212;
            }
        });
    addStep(
        212,
        [this, W](LinkEngine& e) {
            e.expectReply(e.RequestDevice, "WSD", 0, W);
            m_writers.SendSD(e.RequestDevice, e.PatternNo, e.SegmentNo,
                             segmentToSend(e, e.SegmentNo, 1, ParameterStore::PatternItems), 0);
        },
        [wsdEcho](LinkEngine& e) { return wsdEcho(e, e.SegmentNo, 0); },
        [](LinkEngine& e) {
            e.acknowledgedCells(StoreGrid::SD, (e.SegmentNo - 1) * ParameterStore::SegmentItems + 1, e.PatternNo,
                                segmentToSend(e, e.SegmentNo, 1, ParameterStore::PatternItems));
            ++e.SegmentNo;
            if (e.SegmentNo <= e.PatternSegCount)
                return;
            e.acknowledged();
            e.SegmentNo = 1;
            e.CommStep = 61;
        });
    addStep(
        61,
        [R](LinkEngine& e) {
            e.expectReply(e.RequestDevice, "RPD", 0, R);
            e.protocol().SendRPD(e.RequestDevice, e.PatternNo, 0);
        },
        [wpdEcho](LinkEngine& e) { return wpdEcho(e, 0) && within(word(e, 22), 0, ParameterStore::Segments); },
        [](LinkEngine& e) {
            if (!e.replyLands()) {
                // Written on its device; the store holds another's patterns.
                e.finish();
                return;
            }
            e.decoders().Disp_RPD(e.sprdCommD(), e.PatternNo);
            e.replyLanded();
            e.SegmentNo = 1;
            e.CommStep = 62;
        });
    addStep(
        62,
        [R](LinkEngine& e) {
            e.expectReply(e.RequestDevice, "RSD", 0, R);
            e.protocol().SendRSD(e.RequestDevice, e.PatternNo, e.SegmentNo, 0);
        },
        [wsdEcho](LinkEngine& e) { return wsdEcho(e, e.SegmentNo, 0); },
        [](LinkEngine& e) {
            if (!e.replyLands()) {
                e.finish();
                return;
            }
            e.decoders().Disp_RSD(e.sprdCommD(), e.PatternNo, e.SegmentNo);
            e.replyLanded();
            ++e.SegmentNo;
            if (e.SegmentNo <= e.PatternSegCount)
                return;
            // Received only now that its last segment is in.
            if (within(e.PatternNo, 1, ParameterStore::Patterns))
                e.PatternReceived[size_t(e.PatternNo - 1)] = true;
            e.finish();
        });

    // 311: run mode (user parameter 1) of the device the request was posted for.
    addStep(
        311,
        [W](LinkEngine& e) {
            e.expectReply(e.RequestDevice, "WUP", 1, W);
            e.protocol().SendWUP(e.RequestDevice, 1, sendData(e));
        },
        [](LinkEngine& e) { return echo(e, 12) == 1; },
        [](LinkEngine& e) {
            e.acknowledgedWord(StoreGrid::UP, 1, 1, sendWord(e));
            e.acknowledged();
            e.finish();
        });

    // 312-316, 321-328: a run parameter of the device the request was posted for; a set value
    // goes to item 12 (13), then to item 10 (11).
    struct RunWrite {
        int code, item, next;
    };
    const RunWrite runWrites[] = {{312, 1, kPoll},  {313, 2, kPoll},  {314, 3, kPoll},  {315, 4, kPoll},
                                  {316, 5, kPoll},  {321, 8, kPoll},  {322, 9, kPoll},  {323, 6, kPoll},
                                  {324, 7, kPoll},  {325, 12, 326},   {326, 10, kPoll}, {327, 13, 328},
                                  {328, 11, kPoll}};
    for (const RunWrite& w : runWrites) {
        addStep(
            w.code,
            [W, item = w.item](LinkEngine& e) {
                e.expectReply(e.RequestDevice, "WRP", item, W);
                e.protocol().SendWRP(e.RequestDevice, item, sendData(e));
            },
            [item = w.item](LinkEngine& e) { return echo(e, 12) == item; },
            [next = w.next](LinkEngine& e) {
                if (next != kPoll) {
                    e.CommStep = next;
                    return;
                }
                e.acknowledged();
                e.finish();
            });
    }
}
