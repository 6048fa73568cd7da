#include "ProgramContext.h"

#include "LinkEngine.h"
#include "MessageBoxes.h"
#include "ParameterStore.h"
#include "ProgramModel.h"
#include "frmQZ415_PTN_Recv.h"
#include "mdlQZ415_Common.h"

#include <QWidget>

namespace PM = ProgramModel;

namespace {
void setData(LinkEngine& e, int word)
{
    e.PendingData = {quint8(PM::hi(word)), quint8(PM::lo(word))};
}
} // namespace

ProgramContext::ProgramContext(ParameterStore& s, LinkEngine& e, mdlQZ415_Common& c) : store(s), engine(e), common(c)
{
}

bool ProgramContext::loadPatterns(QWidget* parent)
{
    QString refusal;
    if (!common.LoadLastPData(&refusal)) {
        if (!refusal.isEmpty())
            MessageBoxes::warning(parent, parent ? parent->windowTitle() : QString(), refusal);
        frmQZ415_PTN_Recv box(*this, parent);
        box.exec();
    }
    return !PtnFetchStopped;
}

void ProgramContext::unloadPatterns(QWidget* window)
{
    if (!PtnFetchStopped) {
        const QString failure = common.SaveLastPDataOrSayWhy();
        if (!failure.isEmpty())
            MessageBoxes::warning(window, window ? window->windowTitle() : QString(), failure);
    }
    PtnFetchStopped = false;
}

void ProgramContext::postPatternItem(int pattern, int item)
{
    const int word = PM::cellWord(PM::patternItem(store.sprdPD, pattern, item));
    if (word < 0) {
        // Never wrapped into a word: the store cell is not sent.
        common.WriteErrLog(6, QStringLiteral("Overflow: sprdPD (%1, %2) holds no word 0..65535, nothing sent")
                                  .arg(item)
                                  .arg(pattern),
                           QStringLiteral("PostPatternItem"));
        return;
    }
    engine.PendingIndex = item;
    setData(engine, word);
    engine.PatternNo = pattern;
    engine.PendingCommand = 201;
}

void ProgramContext::postName(int row)
{
    engine.PendingIndex = row;
    engine.PendingCommand = 103;
}

void ProgramContext::postSegmentItems(int pattern, int segment, int first, int last, int word)
{
    setData(engine, word);
    engine.PendingIndex = first;
    engine.PendingEndIndex = last;
    engine.PatternNo = pattern;
    engine.SegmentNo = segment;
    engine.PendingCommand = 202;
}

void ProgramContext::postSegmentCount(int pattern, int fromSegment, int lastSegment, int count)
{
    engine.PatternNo = pattern;
    engine.SegmentNo = fromSegment;
    engine.PatternSegCount = lastSegment;
    engine.PendingIndex = PM::ItemSegCount;
    setData(engine, count);
    engine.PendingCommand = 203;
}

void ProgramContext::postPatternRecord(int pattern)
{
    engine.PatternNo = pattern;
    engine.PendingCommand = 205;
}

void ProgramContext::postPatternCopy(int pattern, int segCount)
{
    engine.PatternNo = pattern;
    engine.SegmentNo = 1;
    engine.PatternSegCount = segCount;
    engine.PendingCommand = 211;
}

void ProgramContext::post(int code)
{
    engine.PendingCommand = code;
}
